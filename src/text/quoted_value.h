// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A value of a file as a message quotes it: in double quotes, printable
// ASCII alone (any other byte a '?', so that nothing of the file reaches a
// terminal as a control byte), and cut short after 24 bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace qsl {

inline std::string QuotedValue(std::string_view value) {
    constexpr std::size_t kLongest = 24;
    std::string shown;
    for (const char c : value.substr(0, kLongest)) {
        const auto code = static_cast<unsigned char>(c);
        shown += code >= 0x20 && code < 0x7F ? c : '?';
    }
    return "\"" + shown + (value.size() > kLongest ? "...\"" : "\"");
}

}  // namespace qsl
