// SPDX-License-Identifier: GPL-3.0-or-later
// How the byte stream becomes characters on the paper: places, widths, modes,
// and the ESC sequences that are skipped whole.

#include <gtest/gtest.h>

#include <string>

#include "qslpreview/printed_page.h"
#include "text/utf8.h"

namespace qsl::preview {
namespace {

using namespace std::string_literals;

// "A@line,x/advance" for each character, in print order.
std::string Placed(const PrintedPage& page) {
    std::string out;
    for (const PrintedChar& c : page.chars) {
        // The blank goes in before an entry only when one is already there, so a page without
        // characters gives an empty string.
        if (!out.empty()) out += ' ';
        utf8::Append(out, c.glyph);
        // Advance is written beside the place, so a wrong width mode shows even on the last
        // character of a line, where no later place would betray it. A pica character takes 12
        // units.
        out += "@" + std::to_string(c.line) + "," + std::to_string(c.x) + "/" + std::to_string(c.advance);
    }
    return out;
}

// `bytes` is a std::string because several streams contain NUL; `placed` is the text that Placed
// must give for the page.
struct PlaceCase {
    const char* name;
    std::string bytes;
    std::string placed;
};
// GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it the
// struct would be printed as raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class StreamPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(StreamPlaces, CharactersLandWhereThePrinterPutsThem) {
    // The limit of 100 lines is far above what these cases print, so no character is lost to it.
    const PrintedPage page = ReadPrinterStream(GetParam().bytes, 100);
    EXPECT_EQ(Placed(page), GetParam().placed);
}

// Literals with a NUL inside need the s suffix, or the string would end there. A hex escape takes
// all hex digits after it, so "\x0e" and "AB" must stay separate literals. A blank moves the place
// but makes no character: in "A B", B is at 24. For skipped sequences the first character after
// the arguments is the proof: ESC * with mode 0x21 and a count of 1 takes the three bytes XYZ, and
// W lands at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamPlaces,
    ::testing::Values(PlaceCase{"pica", "AB", "A@0,0/12 B@0,12/12"},
                      PlaceCase{"blank_keeps_its_width", "A B", "A@0,0/12 B@0,24/12"},
                      PlaceCase{"cr_overprints", "AB\rC", "A@0,0/12 B@0,12/12 C@0,0/12"},
                      PlaceCase{"lf_returns_the_carriage", "A\nB", "A@0,0/12 B@1,0/12"},
                      PlaceCase{"bs_steps_back", "AB\bC", "A@0,0/12 B@0,12/12 C@0,12/12"},
                      PlaceCase{"bs_at_the_margin", "\bA", "A@0,0/12"},
                      PlaceCase{"so_until_the_line_ends",
                                "\x0e"
                                "AB\r\nC",
                                "A@0,0/24 B@0,24/24 C@1,0/12"},
                      PlaceCase{"dc4_ends_so",
                                "\x0e"
                                "A\x14"
                                "B",
                                "A@0,0/24 B@0,24/12"},
                      PlaceCase{"si_stays_until_dc2",
                                "\x0f"
                                "A\r\nB\x12"
                                "C",
                                "A@0,0/7 B@1,0/7 C@1,7/12"},
                      PlaceCase{"double_condensed",
                                "\x0f\x0e"
                                "AB",
                                "A@0,0/14 B@0,14/14"},
                      PlaceCase{"bs_in_double_width",
                                "\x0e"
                                "AB\bC",
                                "A@0,0/24 B@0,24/24 C@0,24/24"},
                      PlaceCase{"esc_so_and_esc_si",
                                "\x1b\x0f\x1b\x0e"
                                "A",
                                "A@0,0/14"},
                      PlaceCase{"setup_bytes_draw_nothing",
                                "\x1bx1\x1b~1"
                                "A",
                                "A@0,0/12"},
                      PlaceCase{"one_argument", "\x1bW1AB", "A@0,0/12 B@0,12/12"},
                      PlaceCase{"two_arguments", "\x1b$ABC", "C@0,0/12"},
                      PlaceCase{"page_length_in_lines",
                                "\x1b"
                                "CBA",
                                "A@0,0/12"},
                      PlaceCase{"page_length_in_inches",
                                "\x1b"
                                "C\0\x0b"
                                "A"s,
                                "A@0,0/12"},
                      PlaceCase{"tabs_to_nul",
                                "\x1b"
                                "D\x08\x10\0A"s,
                                "A@0,0/12"},
                      PlaceCase{"bit_image_one_byte_a_column", "\x1b*\x01\x02\0XYZ"s, "Z@0,0/12"},
                      PlaceCase{"bit_image_three_bytes_a_column", "\x1b*\x21\x01\0XYZW"s, "W@0,0/12"},
                      PlaceCase{"counted_bit_image", "\x1bK\x03\0XYZW"s, "W@0,0/12"},
                      PlaceCase{"extended_command",
                                "\x1b(U\x01\0\x0a"
                                "A"s,
                                "A@0,0/12"},
                      PlaceCase{"run_length_raster",
                                "\x1b.\x01\x0a\x0a\x01\x10\0\xfe\x41"
                                "B"s,
                                "B@0,0/12"},
                      PlaceCase{"unknown_code_takes_no_argument", "\x1bVA", "A@0,0/12"},
                      PlaceCase{"other_controls_move_nothing",
                                "A\0\x07\x09"
                                "B"s,
                                "A@0,0/12 B@0,12/12"},
                      PlaceCase{"code_page_437", "\x80\xb2\xe1\x7f", "Ç@0,0/12 ▓@0,12/12 ß@0,24/12 ⌂@0,36/12"},
                      PlaceCase{"ff_is_a_blank",
                                "A\xff"
                                "B",
                                "A@0,0/12 B@0,24/12"}),
    [](const auto& info) { return std::string(info.param.name); });

// One print mode, chosen by the control byte in `prefix`, or pica when that is empty.
struct ClipCase {
    const char* name;
    std::string prefix;
    // Eighty pica characters of 12 units make 960 units. Condensed takes 7 each: 137 end at 959
    // and one more would end at 966. Double width takes 24, so 40 end at 960.
    int fitting;  // characters of the mode that fit on 8 inches
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class StreamClips : public ::testing::TestWithParam<ClipCase> {};

TEST_P(StreamClips, LinePastEightInchesIsCutAtThePaperEdge) {
    const auto& param = GetParam();
    // Three characters more than fit, then a second line, which shows that the cut ends with the
    // line it happened on.
    const PrintedPage page = ReadPrinterStream(param.prefix + std::string(param.fitting + 3, 'X') + "\r\nY", 100);
    // The characters that fit plus the Y. This must stop the test on failure, because the next
    // lines index into the vector.
    ASSERT_EQ(page.chars.size(), static_cast<std::size_t>(param.fitting) + 1);
    const PrintedChar& last = page.chars[param.fitting - 1];
    EXPECT_LE(last.x + last.advance, kLineEnd);
    // Room for one more character would mean the line was cut too early, so this and the check
    // above pin the count from both sides.
    EXPECT_GT(last.x + 2 * last.advance, kLineEnd);
    EXPECT_EQ(page.clippedChars, 3u);
    // Cut characters must not wrap: if they did, Y would come out on a later line than 1.
    EXPECT_EQ(page.chars.back().line, 1);
    EXPECT_EQ(page.chars.back().x, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamClips,
                         ::testing::Values(ClipCase{"pica", "", 80}, ClipCase{"condensed", "\x0f", 137},
                                           ClipCase{"double_width", "\x0e", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// The argument of ESC x counts both as the digits '1' and '0' and as the bytes 1 and 0, so the
// stream tries all four. The s suffix keeps the last sequence's NUL and the E behind it.
TEST(StreamQuality, EscXChoosesDraftOrLetterQuality) {
    const PrintedPage page = ReadPrinterStream(
        "A\x1bx1"
        "B\x1bx0"
        "C\x1bx\x01"
        "D\x1bx\x00"
        "E"s,
        10);
    ASSERT_EQ(page.chars.size(), 5u);
    // The first entry is A, printed before any ESC x, so draft is what a stream starts with.
    const PrintQuality expected[] = {PrintQuality::draft, PrintQuality::letter, PrintQuality::draft,
                                     PrintQuality::letter, PrintQuality::draft};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(page.chars[i].quality, expected[i]) << i;
}

TEST(StreamLeftOut, SkippedUnknownAndIgnoredAreCountedByName) {
    // The stream is ESC E twice, ESC @, ESC V, ESC ~ with its argument 1, a NUL and two tabs. It
    // prints nothing; what counts is the map each part ends up in.
    const PrintedPage page = ReadPrinterStream(
        "\x1b"
        "E\x1b"
        "E\x1b@\x1bV\x1b~1\0\t\t"s,
        10);
    // Whole maps are compared, so an extra entry fails too. ESC ~ is expected in none of them: it
    // is skipped without being reported.
    EXPECT_EQ(page.skippedEscapes, (std::map<std::string, int>{{"ESC @", 1}, {"ESC E", 2}}));
    EXPECT_EQ(page.unknownEscapes, (std::map<std::string, int>{{"ESC V", 1}}));
    EXPECT_EQ(page.ignoredControls, (std::map<std::string, int>{{"HT", 2}, {"NUL", 1}}));
    EXPECT_TRUE(page.truncatedEscape.empty());
}

TEST(StreamLeftOut, StreamEndingInsideASequenceDrawsNoneOfIt) {
    struct Case {
        std::string bytes;
        std::string inside;
    };
    // The streams stop after ESC alone, before an argument, and inside picture data. ESC *
    // announces five one-byte columns and just X and Y follow; these must be neither taken for
    // text nor drawn.
    for (const Case& c : {Case{"A\x1b", "ESC"}, Case{"A\x1bW", "ESC W"}, Case{"A\x1b*\x01\x05\0XY"s, "ESC *"},
                          Case{"A\x1b.\x01\x01\x01\x01\x40\0\x05XY"s, "ESC ."}}) {
        const PrintedPage page = ReadPrinterStream(c.bytes, 10);
        EXPECT_EQ(Placed(page), "A@0,0/12") << c.inside;
        // The name goes as far as the stream does: a lone ESC has no code to add.
        EXPECT_EQ(page.truncatedEscape, c.inside);
    }
}

TEST(StreamLimits, LinesPastTheLimitAreCountedNotKept) {
    const PrintedPage page = ReadPrinterStream("A\r\nB\r\nC D", 2);
    EXPECT_EQ(Placed(page), "A@0,0/12 B@1,0/12");
    // Dropped characters do not move this on: it stays at the last line kept.
    EXPECT_EQ(page.lastInkedLine, 1);
    EXPECT_EQ(page.droppedChars, 2u);
}

}  // namespace
}  // namespace qsl::preview
