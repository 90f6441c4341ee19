// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The glyphs of the IBM PC character set: each cell byte is drawn as the
// Unicode character that code page 437 shows for it, and typed Unicode comes
// back to the byte that shows it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qsl::cp437 {

// The code point shown for `byte`: 0x00 is a blank, 0x01 to 0x1F and 0x7F
// are the PC's pictures (U+263A ... U+2302), 0xFF is U+00A0.
char32_t CodePoint(std::uint8_t byte);

// The UTF-8 form of CodePoint(byte); it never holds a control byte.
std::string_view ToUtf8(std::uint8_t byte);

// The byte whose glyph is `codePoint`, if there is one. U+0020 gives 0x20
// (the blank of 0x00 is not a separate character).
std::optional<std::uint8_t> FromCodePoint(char32_t codePoint);

}  // namespace qsl::cp437
