// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer bytes the label runs of the tests expect: the set-up that opens
// every run, the worked example, and one label for the profile kTomProfileLine.

#include <string>
#include <string_view>

#include "support/profile_line.h"

namespace qsl::test {

// The printer set-up bytes that open every label run.
inline constexpr std::string_view kPrinterSetUp = "\x1bx1\x1b~1";

// The worked example: Q1XYZ on 14.205 MHz SSB, 03-III-89 at 1423, RST 59,
// please QSL, printed alone with the profile kTomProfileLine.
inline const std::string kWorkedExampleBytes =
    "\x1bx1\x1b~1\x0e* *  Q1XYZ  * *\r\n"
    "\x0f"
    "Confirming our two way SSB contact on 14.205 MHz. of\r\n"
    "03-III-89 at 1423 UTC.  Your signals were RST 59\r\n"
    "Rig - 100 W transceiver 3-element beam\r\n"
    "Please QSL - Thanks and 73! de Tom, Q9ABC\r\n"
    "\x12\r\n";

struct LabelContact {
    std::string callsign, date, frequency, mode, time, report, closingText;
};

// The six lines of one label for the profile kTomProfileLine, none of them long
// enough to be broken by the printer's width rule.
inline std::string LabelBytes(const LabelContact& c) {
    return "\x0e* *  " + c.callsign + "  * *\r\n" + "\x0f" + kDefaultPhrases[2] + c.mode + kDefaultPhrases[3] +
           c.frequency + kDefaultPhrases[4] + "\r\n" + c.date + kDefaultPhrases[5] + c.time + kDefaultPhrases[6] +
           c.report + "\r\n" + "Rig - 100 W transceiver 3-element beam\r\n" + c.closingText + "Tom, Q9ABC\r\n" +
           "\x12\r\n";
}

}  // namespace qsl::test
