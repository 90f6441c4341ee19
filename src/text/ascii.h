// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Letters in capitals the ASCII way: a to z become A to Z and every other
// byte stays, whatever the locale, so that a name or a value of code page
// 437 or UTF-8 keeps its other bytes.

#include <string>
#include <string_view>

namespace qsl {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

}  // namespace qsl
