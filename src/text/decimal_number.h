// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A decimal number as a person writes it in a settings or data file: digits
// with a point, a sign before them, no exponent.

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace qsl {

// The number that all of `text` is ("-1.5", "+0.25", "12"), when it is
// within `largest` either way; nothing for anything else.
inline std::optional<double> DecimalNumber(std::string_view text, double largest) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::abs(value) > largest)
        return std::nullopt;
    return value;
}

}  // namespace qsl
