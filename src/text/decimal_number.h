// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A decimal number as a person writes it in a settings or data file: digits
// with a point, a sign before them, no exponent.
//
// Its shape is checked here and its value read by the C locale's strtod (the
// programs never set another), not by std::from_chars, whose fallback alone
// would bring libm into qslprint for its rounding mode.

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace qsl {

// The number that all of `text` is ("-1.5", "+0.25", "12"), when it is
// within `largest` either way; nothing for anything else.
inline std::optional<double> DecimalNumber(std::string_view text, double largest) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::string_view number = text;
    if (!number.empty() && number.front() == '-') number.remove_prefix(1);
    const std::size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction)) return std::nullopt;
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!(std::abs(value) <= largest)) return std::nullopt;
    return value;
}

}  // namespace qsl
