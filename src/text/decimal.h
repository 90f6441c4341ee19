// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A number as people write it: a few decimals at most, no trailing zeros.

#include <cstdio>
#include <string>

namespace qsl {

// `value` with at most `decimals` decimals and no trailing zeros, and never
// "-0": "63.5", "1", "-9.25".
inline std::string ShortDecimal(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string number = text;
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
    }
    return number == "-0" ? "0" : number;
}

}  // namespace qsl
