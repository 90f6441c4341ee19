// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/answer_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include <optional>
#include <string>

namespace qsl {
namespace {

// Feeds console answer lines to the text parser and the number parser and checks what each accepts
// and refuses. A text answer is either given or refused; a number answer has a third verdict for
// values too large to hold. Each table row is an independent call, and a failure prints the line
// in brackets so that its blanks can be seen.
struct TextCase {
    const char* line;
    std::optional<std::string> value;  // nothing: refused
};

TEST(TextRules, TableOfLines) {
    const TextCase cases[] = {
        {"  WORD  ", "WORD"},
        {"\"DIPOLE, 40M\"", "DIPOLE, 40M"},
        {"DIPOLE, 40M", std::nullopt},
        {"", ""},
        {"    ", ""},
        {"\t \tX", "X"},
        {"A B  C ", "A B  C"},
        {"  \"  KEPT  \"  ", "  KEPT  "},
        {"\"NO CLOSE, AT ALL ", "NO CLOSE, AT ALL "},
        {"\"\"", ""},
        {"\"A\" B", std::nullopt},
        {"\"A\",B", std::nullopt},
        {"\"A\" \t", "A"},
        {"A,", std::nullopt},
        {",", std::nullopt},
        {"O\"NEIL", "O\"NEIL"},
    };
    // Blanks around an unquoted text are dropped and those inside it are kept, while quotes
    // protect both blanks and commas. After a closing quote only blanks may follow. A quote in the
    // middle of a word, as in O"NEIL, is an ordinary character.
    for (const TextCase& c : cases) {
        EXPECT_EQ(ParseTextAnswer(c.line), c.value) << '[' << c.line << ']';
    }
}

// The value counts for accepted rows alone; in the other rows the 0.0f is only a filler.
struct NumberCase {
    const char* line;
    NumberVerdict verdict;
    float value;
};

constexpr NumberVerdict kOk = NumberVerdict::Accepted;
constexpr NumberVerdict kRefused = NumberVerdict::Refused;
constexpr NumberVerdict kOverflow = NumberVerdict::Overflow;

// Blanks vanish anywhere in a decimal number, so "9 9" is 99 and "- 1 . 5 E + 1" is -15, but not
// after the &H prefix. Overflow is decided in double precision: 1E309 overflows, while 1E39 fits a
// double and is accepted as a single-precision infinity.
TEST(NumberRules, TableOfLines) {
    const NumberCase cases[] = {
        {"", kOk, 0.0f},
        {" \t ", kOk, 0.0f},
        {"9 9", kOk, 99.0f},
        {"1.0", kOk, 1.0f},
        {"1E0", kOk, 1.0f},
        {"+1", kOk, 1.0f},
        {"-1", kOk, -1.0f},
        {"1D2", kOk, 100.0f},
        {"1d2", kOk, 100.0f},
        {"25e-1", kOk, 2.5f},
        {"- 1 . 5 E + 1", kOk, -15.0f},
        {"  99  ", kOk, 99.0f},
        {".5", kOk, 0.5f},
        {"3.", kOk, 3.0f},
        {"0.1", kOk, 0.1f},
        {"1E-60", kOk, 0.0f},
        {"&H63", kOk, 99.0f},
        {"&hff", kOk, 255.0f},
        {"&o17", kOk, 15.0f},
        {"&O17", kOk, 15.0f},
        {"&17", kOk, 15.0f},
        {" &H63 ", kOk, 99.0f},
        {"ABC", kRefused, 0.0f},
        {"1,2", kRefused, 0.0f},
        {"1 A", kRefused, 0.0f},
        {"1,", kRefused, 0.0f},
        {"1.2.3", kRefused, 0.0f},
        {"1E", kRefused, 0.0f},
        {"1E+", kRefused, 0.0f},
        {"+", kRefused, 0.0f},
        {".", kRefused, 0.0f},
        {"E5", kRefused, 0.0f},
        {"--1", kRefused, 0.0f},
        {"1#", kRefused, 0.0f},
        {"1%", kRefused, 0.0f},
        {"&", kRefused, 0.0f},
        {"&H", kRefused, 0.0f},
        {"&8", kRefused, 0.0f},
        {"&HFG", kRefused, 0.0f},
        {"&H 63", kRefused, 0.0f},
        {"-&H1", kRefused, 0.0f},
        {"0x10", kRefused, 0.0f},
        {"inf", kRefused, 0.0f},
        {"1E309", kOverflow, 0.0f},
        {"-1E309", kOverflow, 0.0f},
        {"1E39", kOk, HUGE_VALF},
        {"-1D300", kOk, -HUGE_VALF},
        {"1E99999999999999999999", kOverflow, 0.0f},
        {"&H1000000000000000000000000000000000", kOk, HUGE_VALF},
    };
    for (const NumberCase& c : cases) {
        const NumberAnswer answer = ParseNumberAnswer(c.line);
        EXPECT_EQ(answer.verdict, c.verdict) << '[' << c.line << ']';
        if (c.verdict == kOk) {
            // Exact comparison is meant here: it also holds for infinities, and 0.1 must give the
            // same float as the literal.
            EXPECT_EQ(answer.value, c.value) << '[' << c.line << ']';
        }
    }
}

// The boundary just below infinity: narrowing to float must not push these values over it.
TEST(NumberRules, LargestSinglePrecisionValuesAreKept) {
    EXPECT_EQ(ParseNumberAnswer("3.4028234E38").value, 3.4028234E38f);
    EXPECT_EQ(ParseNumberAnswer("-3.4028234E38").value, -3.4028234E38f);
}

}  // namespace
}  // namespace qsl
