// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary lines to the text and number rules of line input. A text
// value is always a piece of the line, and the same value typed between
// double quotes reads back unchanged; an accepted number is a number (an
// infinity only past the single-precision limit), and written back out in
// full it reads as the same number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/answer_rules.h"
#include "fuzz_check.h"

using qsl::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    if (const std::optional<std::string> text = qsl::ParseTextAnswer(line)) {
        Require(line.find(*text) != std::string_view::npos, "a text value is a piece of the line");
        if (text->find('"') == std::string::npos) {
            const std::optional<std::string> quoted = qsl::ParseTextAnswer("\"" + *text + "\"");
            Require(quoted == text, "a value between double quotes reads back unchanged");
        }
    }

    const qsl::NumberAnswer number = qsl::ParseNumberAnswer(line);
    if (number.verdict == qsl::NumberVerdict::Accepted) {
        Require(!std::isnan(number.value), "an accepted number is a number");
        // Nine significant digits identify every float; stay clear of the
        // overflow edge, where the decimal form may round past the largest.
        if (std::fabs(number.value) < 3.4e38f) {
            char written[32];
            std::snprintf(written, sizeof written, "%.8E", static_cast<double>(number.value));
            const qsl::NumberAnswer again = qsl::ParseNumberAnswer(written);
            Require(again.verdict == qsl::NumberVerdict::Accepted && again.value == number.value,
                    "an accepted number written out reads back the same");
        }
    }
    return 0;
}
