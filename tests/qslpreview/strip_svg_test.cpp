// SPDX-License-Identifier: GPL-3.0-or-later
// The picture as an SVG reader sees it: label outlines on their pitch and the
// printed lines at their places, widths and sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "preview_run.h"
#include "svg_reader.h"

namespace qsl::preview::testing {
namespace {

// Six lines of 12 points make one pitch, which is why a label of six line ends keeps the next one
// in place.
constexpr double kPitch = 72;          // 1 inch, in points
constexpr double kLabelHeight = 67.5;  // 15/16 inch
constexpr double kLine = 12;           // 1/6 inch

// Sent once ahead of the labels. Neither sequence draws anything, and ESC x 1 turns on letter
// quality.
const std::string kSetUp = "\x1bx1\x1b~1";

// A label as the label printer sends it, with the default phrases, when no
// line reaches the 80th column.
std::string LabelBytes(const std::string& callsign, const std::string& rigLine) {
    // SO doubles the width of the callsign line and lapses at its end. SI lasts until the DC2 on
    // the sixth line; without that DC2 the next callsign would come out condensed and doubled, 14
    // units a character instead of 24. The label holds five line ends of its own besides those in
    // `rigLine`, so a `rigLine` with one line end gives six lines and one with two gives seven.
    return "\x0e* *  " + callsign + "  * *\r\n" +
           "\x0f"
           "Confirming our two way SSB contact on 14.205 MHz. of\r\n" +
           "03-III-89 at 1423 UTC.  Your signals were RST 59\r\n" + rigLine +
           "Please QSL - Thanks and 73! de Tom, Q9ABC\r\n" + "\x12\r\n";
}

// Ends in its own CR LF, as LabelBytes adds none after it.
const std::string kRigLine = "Rig - 100 W transceiver 3-element beam\r\n";

// RunOn puts the input file's name after `args`, so these should hold options and their values.
// ReadSvg throws on XML that is not well formed, which GoogleTest reports as a failure of the
// calling test.
SvgDoc PreviewSvg(const std::string& bytes, std::vector<std::string> args = {}) {
    const PreviewRun run = RunOn(bytes, std::move(args));
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadSvg(run.out);
}

// The printed line's box lies inside the label outline.
void ExpectInside(int line, const SvgLine& text, const SvgBox& label) {
    // Line n takes the band from n * 12 to (n + 1) * 12 points, whatever the baseline of its text.
    EXPECT_GE(line * kLine, label.y) << "line " << line;
    EXPECT_LE((line + 1) * kLine, label.Bottom()) << "line " << line;
    EXPECT_GE(text.x, label.x) << "line " << line;
    // Lines() fills inner gaps with blanks, so size times advance reaches from the first character
    // to the end of the last.
    EXPECT_LE(text.x + text.advance * text.text.size(), label.Right()) << "line " << line;
}

TEST(StripSvg, WorkedExampleIsOneLabelOfSixLines) {
    const PreviewRun run = RunOn(WorkedExample());
    ASSERT_EQ(run.status, 0);
    // Silence means that nothing was skipped with a report, ignored or clipped.
    EXPECT_EQ(run.err, "");
    const SvgDoc doc = ReadSvg(run.out);
    ASSERT_EQ(doc.labels.size(), 1u);
    // 3.5 inches of 72 points.
    EXPECT_DOUBLE_EQ(doc.labels[0].width, 252);
    EXPECT_DOUBLE_EQ(doc.labels[0].height, kLabelHeight);

    struct Expected {
        std::u32string text;
        double advance;  // 14.4 points: 5 an inch; 4.2 points: 17.14 an inch
    };
    // 72 points divided by 5 characters an inch are 14.4. Condensed is 7/12 of pica's 7.2 points,
    // which gives 4.2.
    const Expected expected[] = {
        {U"* *  Q1XYZ  * *", 14.4},
        {U"Confirming our two way SSB contact on 14.205 MHz. of", 4.2},
        {U"03-III-89 at 1423 UTC.  Your signals were RST 59", 4.2},
        {U"Rig - 100 W transceiver 3-element beam", 4.2},
        {U"Please QSL - Thanks and 73! de Tom, Q9ABC", 4.2},
    };
    const auto lines = doc.Lines();
    // Lines() has no entry for a line without text, so the sixth, with DC2 alone, is missing from
    // the map.
    ASSERT_EQ(lines.size(), 5u) << "the sixth line prints nothing";
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(lines.count(i)) << "line " << i;
        const SvgLine& line = lines.at(i);
        EXPECT_EQ(line.text, expected[i].text) << "line " << i;
        EXPECT_NEAR(line.advance, expected[i].advance, 1e-9) << "line " << i;
        EXPECT_DOUBLE_EQ(line.x, 0) << "line " << i;
        EXPECT_DOUBLE_EQ(line.fontSize, 12) << "line " << i;
        ExpectInside(i, line, doc.labels[0]);
    }
    for (const SvgText& text : doc.texts) {
        EXPECT_EQ(text.weight, "bold") << "ESC x 1 selects letter quality";
        // The baseline is 9 points below the top of its line: 9, 21, 33 and so on. Lines() rounds
        // to the nearest line and would hide a small drift, so the exact place is checked here.
        EXPECT_NEAR(text.y - 9, std::round((text.y - 9) / kLine) * kLine, 1e-9);
    }
    // The view box is in points, so dividing by 72 must give the stated width in inches; otherwise
    // the picture would print scaled.
    EXPECT_NEAR(doc.widthInches, doc.viewBox.width / 72, 0.001) << "true size";
    EXPECT_NEAR(doc.heightInches, doc.viewBox.height / 72, 0.001) << "true size";
}

TEST(StripSvg, FiftyLabelsFillFiftyOutlinesInOrder) {
    std::string bytes = kSetUp;
    for (int k = 0; k < 50; ++k) {
        // Two digits are enough for 0 to 49, and the five characters with their NUL fit in the
        // buffer.
        char call[8];
        std::snprintf(call, sizeof call, "Q%02dAB", k);
        bytes += LabelBytes(call, kRigLine);
    }
    const SvgDoc doc = PreviewSvg(bytes);
    ASSERT_EQ(doc.labels.size(), 50u);
    const auto lines = doc.Lines();
    for (int k = 0; k < 50; ++k) {
        const SvgBox& label = doc.labels[k];
        // Measured from the first outline and not from the one before, so a small error in the
        // pitch would add up and show: label 49 must be 3528 points down.
        EXPECT_DOUBLE_EQ(label.y - doc.labels[0].y, k * kPitch) << "label " << k;
        char call[24];
        std::snprintf(call, sizeof call, "* *  Q%02dAB  * *", k);
        ASSERT_TRUE(lines.count(6 * k)) << "label " << k;
        EXPECT_EQ(lines.at(6 * k).text, U32(call)) << "label " << k;
        // `at` throws for a line that was not printed, so a missing line fails the test as well.
        for (int i = 0; i < 5; ++i) ExpectInside(6 * k + i, lines.at(6 * k + i), label);
        EXPECT_FALSE(lines.count(6 * k + 5)) << "label " << k;
    }
}

TEST(StripSvg, AlignmentGridIsExactlyOneLabelHigh) {
    std::string grid;
    // 35 pica characters of 7.2 points are 252 points, exactly the width of the default label.
    for (int row = 0; row < 5; ++row) grid += std::string(35, 'X') + "\r\n";
    // The blank sixth line fills up the pitch; without it the second grid would start 12 points
    // too high.
    grid += "\r\n";
    const SvgDoc doc = PreviewSvg(grid + grid + grid);
    ASSERT_EQ(doc.labels.size(), 3u);
    const auto lines = doc.Lines();
    for (int copy = 0; copy < 3; ++copy) {
        for (int row = 0; row < 5; ++row) {
            const int line = 6 * copy + row;
            ASSERT_TRUE(lines.count(line)) << "line " << line;
            EXPECT_EQ(lines.at(line).text, std::u32string(35, U'X'));
            ExpectInside(line, lines.at(line), doc.labels[copy]);
        }
        // Centred: as much room above the first row as below the fifth.
        const SvgBox& label = doc.labels[copy];
        // Five rows take 60 of the 67.5 points, leaving 3.75 above and below: the first outline
        // runs from -3.75 to 63.75.
        EXPECT_NEAR(6 * copy * kLine - label.y, label.Bottom() - (6 * copy + 5) * kLine, 1e-9);
    }
}

TEST(StripSvg, LongRigAndAntennaShowTheSeventhLine) {
    const std::string rig(40, 'R'), antenna(40, 'A');
    // "Rig - ", the rig and " " fill 47 columns: the antenna goes on a line of its own.
    const std::string rigLine = "Rig - " + rig + " \r\n" + antenna + "\r\n";
    const SvgDoc doc = PreviewSvg(kSetUp + LabelBytes("Q1XYZ", rigLine) + LabelBytes("Q2XYZ", kRigLine));
    ASSERT_EQ(doc.labels.size(), 2u);
    const auto lines = doc.Lines();
    ASSERT_TRUE(lines.count(4) && lines.count(5) && lines.count(7));
    EXPECT_EQ(lines.at(4).text, U32(antenna));
    EXPECT_EQ(lines.at(5).text, U"Please QSL - Thanks and 73! de Tom, Q9ABC");
    // The closing line ends at 72 points, and the first outline at 63.75.
    EXPECT_GT(6 * kLine, doc.labels[0].Bottom()) << "the closing line runs past its label";
    EXPECT_FALSE(lines.count(6)) << "the second label starts one line lower";
    EXPECT_EQ(lines.at(7).text, U"* *  Q2XYZ  * *");
}

TEST(StripSvg, LabelSizePitchAndPlaceFollowTheOptions) {
    const SvgDoc doc = PreviewSvg(WorkedExample() + LabelBytes("Q2XYZ", kRigLine),
                                  {"--label", "4x1", "--pitch", "1.5", "--left", "1/8", "--top", "0.25"});
    ASSERT_EQ(doc.labels.size(), 2u);
    // The text stays at the origin and the outlines move: 1/8 inch is 9 points and 0.25 inch is
    // 18, so the first corner is at -9, -18. A pitch of 1.5 inches is 108 points, which puts the
    // second at 90.
    const SvgBox expected[] = {{-9, -18, 288, 72}, {-9, 90, 288, 72}};
    for (int k = 0; k < 2; ++k) {
        EXPECT_DOUBLE_EQ(doc.labels[k].x, expected[k].x);
        EXPECT_DOUBLE_EQ(doc.labels[k].y, expected[k].y);
        EXPECT_DOUBLE_EQ(doc.labels[k].width, expected[k].width);
        EXPECT_DOUBLE_EQ(doc.labels[k].height, expected[k].height);
    }
    // A negative top puts the outline below the first printed line: 2 inches are 144 points. All
    // the text is then above it, yet one outline is still drawn.
    const SvgDoc below = PreviewSvg(WorkedExample(), {"--top", "-2"});
    ASSERT_EQ(below.labels.size(), 1u) << "printed above the strip's first label";
    EXPECT_DOUBLE_EQ(below.labels[0].y, 144);
}

TEST(StripSvg, EveryByteGivesWellFormedXmlAndItsCodePageGlyph) {
    std::string bytes = "&<>\"' \x80\xb2\xe1\x7f\xfb\r\n";
    for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
    // For the 256 bytes the check is that ReadSvg does not throw: a raw control character copied
    // to the output would make the XML ill-formed.
    const SvgDoc doc = PreviewSvg(bytes);
    const auto lines = doc.Lines();
    ASSERT_TRUE(lines.count(0));
    EXPECT_EQ(lines.at(0).text, U"&<>\"' Ç▓ß⌂√");
}

TEST(StripSvg, ClippedLineStopsAtThePaperEdge) {
    const SvgDoc doc = PreviewSvg("\x0f" + std::string(200, 'W'));
    // 576 points are 8 inches; 137 condensed characters of 4.2 points end at 575.4.
    for (const SvgText& text : doc.texts) EXPECT_LE(text.x + text.textLength, 576 + 1e-9);
    ASSERT_EQ(doc.Lines().at(0).text, std::u32string(137, U'W'));
}

// `report` is the whole of standard error, line end included, and is empty when there is nothing
// to tell.
struct ReportCase {
    const char* name;
    std::string bytes;
    std::string report;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class StripReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(StripReport, WhatIsNotDrawnIsToldOnStandardError) {
    const PreviewRun run = RunOn(GetParam().bytes);
    // What is left out is told but is no failure, so the status stays 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, GetParam().report);
    // Also holds for the set-up bytes alone, where no character is printed.
    EXPECT_NO_THROW(ReadSvg(run.out));
}

// Within a report the names are sorted, not in stream order: ESC 0x7F comes before ESC V although
// it was sent later. Of 82 pica characters 80 fit, so 2 are clipped. The control bytes are given
// with a length of 4, or the string would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripReport,
    ::testing::Values(ReportCase{"setup_is_silent", "\x1bx1\x1b~1", ""},
                      ReportCase{"known_sequences",
                                 "\x1b"
                                 "E\x1bW1\x1b"
                                 "E",
                                 "qslpreview: not drawn, skipped with their arguments: ESC E (2), ESC W (1)\n"},
                      ReportCase{"unknown_codes", "\x1bVA\x1b\x7f",
                                 "qslpreview: unknown ESC codes, skipped without arguments: ESC 0x7F (1), ESC V (1)\n"},
                      ReportCase{"control_bytes", std::string("A\0\0\f", 4),
                                 "qslpreview: control bytes ignored: FF (1), NUL (2)\n"},
                      ReportCase{"clipped", std::string(82, 'X'),
                                 "qslpreview: 2 characters past the paper's edge (8 inches) not drawn\n"},
                      ReportCase{"truncated", "AB\x1b$\x01", "qslpreview: the stream ends inside ESC $\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StripInput, BadInputGivesAPictureOrAClearError) {
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(437);
    // 10 MiB stays below the 16 MiB limit on input, so this stream is drawn and not refused.
    std::string noise(10u << 20, '\0');
    for (char& byte : noise) byte = static_cast<char>(random() & 0xFF);
    const PreviewRun big = RunOn(noise);
    ASSERT_EQ(big.status, 0) << big.err;
    const SvgDoc doc = ReadSvg(big.out);
    // With one label an inch, a picture that stops at 1000 inches has room for at most 1000
    // outlines.
    EXPECT_LE(doc.labels.size(), 1000u);
    EXPECT_NE(big.err.find("below the first 1000 inches"), std::string::npos) << big.err;

    const PreviewRun empty = RunOn("");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("empty, there are no printer bytes to draw"), std::string::npos);
    EXPECT_EQ(empty.out, "");

    // /dev/zero never ends, so the size limit has to be applied while reading; waiting for the end
    // of the file would not return.
    const PreviewRun endless = RunWith({"/dev/zero"});
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err,
              "qslpreview: /dev/zero: more than 16 MiB, too large for a printer "
              "stream of labels\n");

    StationDir dir;
    const PreviewRun missing = RunWith({dir.File("LPT1")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "qslpreview: " + dir.File("LPT1") + ": No such file or directory\n");
    // An empty name stands for the directory itself, which exists but cannot be read as a file.
    const PreviewRun directory = RunWith({dir.File("")});
    EXPECT_EQ(directory.status, 1);
    EXPECT_NE(directory.err.find("Is a directory"), std::string::npos) << directory.err;
}

TEST(StripOutput, StandardInputAndOutputFile) {
    StationDir dir;
    const std::string input = dir.Write("LPT1", WorkedExample());
    const int fd = ::open(input.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // No input file is named, so the command reads the descriptor passed as its standard input.
    const PreviewRun run = RunWith({"-o", dir.File("labels.svg")}, fd);
    ::close(fd);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Byte for byte what standard output gets for the same stream, though that run reads a file in
    // another directory.
    EXPECT_EQ(ReadFile(dir.File("labels.svg")), RunOn(WorkedExample()).out);

    const PreviewRun nowhere = RunWith({input, "-o", dir.File("no/such/dir/labels.svg")});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("No such file or directory"), std::string::npos);
    // The two entries are LPT1 and labels.svg; a partly written or temporary file would make a
    // third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 2)
        << "nothing left beside the input and the first picture";
}

TEST(StripArguments, WrongArgumentsAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--label", "3.5"}, "--label: give WIDTHxHEIGHT, as 3.5x15/16"},
        {{"--label", "3.5x0"}, "--label: out of range (0.25 to 20 inches)"},
        {{"--pitch", "1/0"}, "--pitch: not a length in inches: 1/0"},
        {{"--pitch", "0.5"}, "--pitch: less than the label height, the labels would overlap"},
        {{"--left", "nan"}, "--left: not a length in inches: nan"},
        {{"--top", "1in"}, "--top: not a length in inches: 1in"},
        {{"-o"}, "-o: needs a value"},
        {{"--colour"}, "--colour: unknown option (see qslpreview --help)"},
        {{"a", "b"}, "b: one input file only"},
    };
    // Status 2 stands for wrong arguments, while the input and output failures above give 1. No
    // case supplies a readable standard input, so the refusal cannot depend on printer bytes.
    for (const Case& c : cases) {
        const PreviewRun run = RunWith(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err, "qslpreview: " + c.message + "\n");
        EXPECT_EQ(run.out, "");
    }
    const PreviewRun help = RunWith({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix.
    EXPECT_EQ(help.out.rfind("Usage: qslpreview [OPTION]... [FILE]\n", 0), 0u);
}

}  // namespace
}  // namespace qsl::preview::testing
