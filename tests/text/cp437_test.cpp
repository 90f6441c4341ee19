// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/cp437.h"

#include <gtest/gtest.h>

namespace qsl::cp437 {
namespace {

// Checks the code page 437 table in both directions. CodePoint and ToUtf8 turn a byte into its
// glyph, as a code point and as UTF-8, and FromCodePoint goes back, giving nothing for a character
// the page lacks. Sample glyphs pin known entries, then a loop over the 256 byte values ties the
// two directions together.
TEST(Cp437, KnownGlyphs) {
    struct Case {
        std::uint8_t byte;
        char32_t codePoint;
    };
    for (const Case& c : {Case{0x00, U' '},      Case{0x01, U'\u263A'}, Case{0x10, U'\u25BA'}, Case{0x11, U'\u25C4'},
                          Case{0x1B, U'\u2190'}, Case{0x1F, U'\u25BC'}, Case{0x20, U' '},      Case{'A', U'A'},
                          Case{0x7E, U'~'},      Case{0x7F, U'\u2302'}, Case{0x80, U'\u00C7'}, Case{0x9E, U'\u20A7'},
                          Case{0xB0, U'\u2591'}, Case{0xB2, U'\u2593'}, Case{0xC4, U'\u2500'}, Case{0xDB, U'\u2588'},
                          Case{0xE1, U'\u00DF'}, Case{0xE6, U'\u00B5'}, Case{0xFE, U'\u25A0'}, Case{0xFF, U'\u00A0'}}) {
        EXPECT_EQ(CodePoint(c.byte), c.codePoint) << static_cast<int>(c.byte);
    }
    // The UTF-8 length follows the code point: U+2593 takes three bytes, U+00E9 two and ASCII one.
    EXPECT_EQ(ToUtf8(0xB2), "\xe2\x96\x93");
    EXPECT_EQ(ToUtf8(0x82), "\xc3\xa9");
    EXPECT_EQ(ToUtf8('Q'), "Q");
}

// Every byte shows as a printable character, and typing that character
// gives the byte back (0x00's blank is the space's).
TEST(Cp437, EveryGlyphIsPrintableAndMapsBack) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const char32_t cp = CodePoint(byte);
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) << b;
        for (unsigned char unit : ToUtf8(byte)) EXPECT_FALSE(unit < 0x20 || unit == 0x7F) << b;
        EXPECT_EQ(FromCodePoint(cp), b == 0 ? std::uint8_t{0x20} : byte) << b;
    }
}

// A control code finds no byte even where the byte of that value has a glyph: 0x1B shows as
// U+2190, so U+001B gives nothing.
TEST(Cp437, CodePointsWithoutAByte) {
    for (char32_t cp : {U'\0', U'\x1b', U'\x7f', U'\u0080', U'\u20AC', U'\u00E3', U'\U0001F600'})
        EXPECT_FALSE(FromCodePoint(cp)) << static_cast<unsigned long>(cp);
}

}  // namespace
}  // namespace qsl::cp437
