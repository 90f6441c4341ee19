// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qsl::utf8 {
namespace {

using enum Outcome;

struct Case {
    std::string_view bytes;
    Outcome wellFormed;
    std::size_t length;  // bytes used under Rules::WellFormed
    Outcome shapeOnly;
    char32_t codePoint = 0;  // when a character under Rules::WellFormed
};

// What one character at the front reads as, and how many bytes a malformed
// one uses: the lead and the continuation bytes before the fault, so that a
// stream reads on from the byte that broke it.
TEST(Utf8, ReadsOneCharacterAtTheFront) {
    const Case cases[] = {
        {"A", Character, 1, Character, U'A'},
        {std::string_view("\0", 1), Character, 1, Character, U'\0'},
        {"\xc3\xa9x", Character, 2, Character, U'\u00E9'},
        {"\xe2\x99\xa5", Character, 3, Character, U'\u2665'},
        {"\xf0\x9f\x98\x80", Character, 4, Character, U'\U0001F600'},
        {"\xf4\x8f\xbf\xbf", Character, 4, Character, U'\U0010FFFF'},
        {"\xc3", Unfinished, 0, Unfinished},
        {"\xe2\x99", Unfinished, 0, Unfinished},
        {"\xf0\x9f\x98", Unfinished, 0, Unfinished},
        {"\x80", Malformed, 1, Malformed},  // a continuation byte first
        {"\xbf\x80", Malformed, 1, Malformed},
        {"\xc3x", Malformed, 1, Malformed},      // cut short by ASCII
        {"\xe2\x99x", Malformed, 2, Malformed},  // ... after one continuation byte
        {"\xf0\x9f\x98\x1b", Malformed, 3, Malformed},
        {"\xc0\xaf", Malformed, 1, Character},  // overlong '/': C0 and C1 are no lead
        {"\xc1\xbf", Malformed, 1, Character},
        {"\xe0\x80\xaf", Malformed, 3, Character},  // overlong in three bytes
        {"\xf0\x80\x80\xaf", Malformed, 4, Character},
        {"\xed\xa0\x80", Malformed, 3, Character},  // a surrogate
        {"\xed\xbf\xbf", Malformed, 3, Character},
        {"\xf4\x90\x80\x80", Malformed, 4, Character},  // past U+10FFFF
        {"\xf5\x80\x80\x80", Malformed, 1, Character},
        {"\xf7\xbf\xbf\xbf", Malformed, 1, Character},
        {"\xf8\x80\x80\x80\x80", Malformed, 1, Malformed},
        {"\xff", Malformed, 1, Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const Step strict = Read(c.bytes);
        EXPECT_EQ(strict.outcome, c.wellFormed);
        EXPECT_EQ(strict.length, c.length);
        if (c.wellFormed == Character) {
            EXPECT_EQ(strict.codePoint, c.codePoint);
        }
        EXPECT_EQ(Read(c.bytes, Rules::ShapeOnly).outcome, c.shapeOnly);
    }
}

TEST(Utf8, DecodesAWholeStringOnlyWhenAllOfItIsWellFormed) {
    EXPECT_EQ(DecodeWhole(""), std::u32string());
    EXPECT_EQ(DecodeWhole("M\xc3\xbcller \xe2\x98\xba"), U"M\u00FCller \u263A");
    for (std::string_view bad : {"caf\xe9", "cut\xe2\x82", "\xed\xa0\x80",
                                 "a\xc0\xaf"
                                 "b",
                                 "\xf4\x90\x80\x80"})
        EXPECT_FALSE(DecodeWhole(bad)) << testing::PrintToString(std::string(bad));
}

// Every code point but the surrogates is written in the shortest form and
// reads back as itself.
TEST(Utf8, EveryCodePointEncodesAndReadsBack) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string text;
        Append(text, cp);
        const std::size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        ASSERT_EQ(text.size(), shortest) << static_cast<unsigned long>(cp);
        const Step back = Read(text);
        ASSERT_EQ(back.outcome, Character) << static_cast<unsigned long>(cp);
        ASSERT_EQ(back.codePoint, cp);
        ASSERT_EQ(back.length, shortest);
    }
}

}  // namespace
}  // namespace qsl::utf8
