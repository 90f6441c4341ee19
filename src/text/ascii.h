// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text the ASCII way, whatever the locale: letters in capitals (a to z
// become A to Z and every other byte stays, so that a name or a value of
// code page 437 or UTF-8 keeps its other bytes), and blanks trimmed.

#include <string>
#include <string_view>

namespace qsl {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

// The text without the blanks and tabs at its ends.
constexpr std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace qsl
