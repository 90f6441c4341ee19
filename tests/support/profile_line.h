// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Station profiles as INFO.DTA holds them: one line of eleven quoted fields,
// the four operator values and then the seven phrases.

#include <string>
#include <string_view>
#include <vector>

namespace qsl::test {

// The defaults the first-run setup gives the seven phrases, in file order.
inline const std::vector<std::string> kDefaultPhrases = {"Please QSL - Thanks and 73! de ",
                                                         "Thanks for the QSL!  73 de ",
                                                         "Confirming our two way ",
                                                         " contact on ",
                                                         " MHz. of",
                                                         " at ",
                                                         " UTC.  Your signals were RST "};

// The line of a profile with these four operator values and the default
// phrases, ended as the program ends it.
inline std::string ProfileLine(std::string_view firstName, std::string_view ownCall, std::string_view rigInfo,
                               std::string_view antennaInfo) {
    std::string line;
    for (std::string_view value : {firstName, ownCall, rigInfo, antennaInfo}) {
        line += line.empty() ? "\"" : ",\"";
        line += value;
        line += '"';
    }
    for (const std::string& phrase : kDefaultPhrases) line += ",\"" + phrase + "\"";
    return line + "\r\n";
}

// The profile of the worked example: Tom, Q9ABC, a 100 W transceiver and a
// 3-element beam.
inline const std::string kTomProfileLine = ProfileLine("Tom", "Q9ABC", "100 W transceiver", "3-element beam");

}  // namespace qsl::test
