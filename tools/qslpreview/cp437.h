#pragma once
// The printer's character set: code page 437 bytes as Unicode characters.

#include <cstdint>
#include <string>

namespace qsl::preview {

// The Unicode character that the printer prints for a byte of 32 or more
// (0xFF, the PC's non-breaking blank, is U+00A0).
char32_t Cp437Glyph(std::uint8_t byte);

// Appends one character to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t glyph);

}  // namespace qsl::preview
