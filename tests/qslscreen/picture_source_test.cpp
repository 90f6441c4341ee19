// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslscreen/picture_source.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/station_dir.h"

namespace qsl::qslscreen {
namespace {

using test::StationDir;

// The tests turn picture sources into screen images and back, and expect the exact text or bytes
// again. They then spoil one line of a good source at a time and check the line, column and
// message of the refusal. The last test runs the command line tool as a separate process on files
// in a station directory. LineOf, LineText and WithLine all count lines from 1, as the reported
// positions do, so that a fault can be placed relative to a section's heading.
const char* const kSources[] = {"title.pic",    "menu.pic",       "contact_entry.pic", "exit.pic",
                                "farewell.pic", "batch_full.pic", "profile.pic"};

// A file that cannot be opened gives an empty string and no error, so a caller has to check for
// that. Binary mode keeps the line ends as they are stored.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A whole-screen image: the header given, then `cell(k)` for every cell k
// as character and attribute.
template <typename CellOf>
std::vector<std::uint8_t> Image(std::vector<std::uint8_t> header, CellOf cell) {
    std::vector<std::uint8_t> image = std::move(header);
    // 25 rows of 80 cells are 2000 cells of two bytes each, which makes 4000 bytes, or 4007 with a
    // header of seven.
    for (int k = 0; k < 2000; ++k) {
        auto [ch, attr] = cell(k);
        image.push_back(ch);
        image.push_back(attr);
    }
    return image;
}

// The last two bytes hold the length of the cell data, low byte first: 0x0FA0 is 4000.
const std::vector<std::uint8_t> kDefaultHeader = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};

// The 1-based number of the first line that is exactly `text`.
int LineOf(const std::string& source, const std::string& text) {
    // Each line, the last one included, must end in a newline, because the scan moves on from the
    // newline it finds. 0 means that no line matched, which no real line number can be.
    int number = 1;
    for (std::size_t start = 0; start < source.size(); ++number) {
        std::size_t end = source.find('\n', start);
        // The whole line is compared, so "picture" does not match a line that merely begins with
        // that word.
        if (source.compare(start, end - start, text) == 0) return number;
        start = end + 1;
    }
    return 0;
}

// Replaces line `number` (1-based) of `source` by `text`; an empty
// replacement with `drop` removes the line.
std::string WithLine(const std::string& source, int number, const std::string& text, bool drop = false) {
    std::string out;
    int at = 1;
    for (std::size_t start = 0; start < source.size(); ++at) {
        std::size_t end = source.find('\n', start);
        std::string line = source.substr(start, end - start);
        if (at == number) {
            // The new text may itself contain a newline. One line then becomes two, which is how
            // the cases with a surplus row are made.
            if (!drop) out += text + '\n';
        } else {
            out += line + '\n';
        }
        start = end + 1;
    }
    return out;
}

// The line must exist: the loop steps over number - 1 newlines without checking that it found
// them.
std::string LineText(const std::string& source, int number) {
    std::size_t start = 0;
    for (int at = 1; at < number; ++at) start = source.find('\n', start) + 1;
    return source.substr(start, source.find('\n', start) - start);
}

TEST(PictureSource, EveryCommittedSourceIsCanonical) {
    for (const char* name : kSources) {
        SCOPED_TRACE(name);
        std::string source = ReadText(std::string(QSL_SCREEN_SOURCES) + "/" + name);
        // Without this check an unreadable file would be reported as a fault in the source text.
        ASSERT_FALSE(source.empty());
        std::vector<std::uint8_t> image = CompilePicture(source);
        // Comparing the text, not just the image, leaves each committed picture a single permitted
        // spelling: other spacing or another legend order would compile but fail here.
        EXPECT_EQ(DecompilePicture(image), source);
    }
}

TEST(PictureSource, DecompilingThenCompilingGivesTheSameBytes) {
    // In the first case the character runs through all 256 values, and so does the attribute,
    // because its step of 37 is odd: cell 0 has 5, cell 1 has 42. The first five header bytes are
    // arbitrary and must survive as well.
    struct {
        const char* name;
        std::vector<std::uint8_t> image;
    } const cases[] = {
        {"every character and attribute, an odd header",
         Image({0x12, 0x34, 0x12, 0xCD, 0xAB, 0xA0, 0x0F},
               [](int k) { return std::pair<std::uint8_t, std::uint8_t>(k % 256, (k * 37 + 5) % 256); })},
        {"blanks and zero bytes", Image(kDefaultHeader,
                                        [](int k) {
                                            // Characters 00 and 20 both look blank, yet the source
                                            // must keep them apart. The periods of 2 and 3 bring
                                            // up all four pairs of character and attribute within
                                            // six cells.
                                            return std::pair<std::uint8_t, std::uint8_t>(k % 2 == 0 ? 0x00 : 0x20,
                                                                                         k % 3 == 0 ? 0x00 : 0x07);
                                        })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompilePicture(DecompilePicture(c.image)), c.image);
    }
}

TEST(PictureSource, ANonWholeScreenFileIsNotDecompiled) {
    std::vector<std::uint8_t> image =
        Image(kDefaultHeader, [](int) { return std::pair<std::uint8_t, std::uint8_t>(32, 7); });
    std::vector<std::uint8_t> shortFile(image.begin(), image.end() - 1);
    std::vector<std::uint8_t> otherLength = image;
    // The header now states 0x0FA1, or 4001 bytes, while 4000 follow. The file's size alone would
    // not show this.
    otherLength[5] = 0xA1;
    EXPECT_THROW(DecompilePicture(shortFile), std::runtime_error);
    EXPECT_THROW(DecompilePicture(otherLength), std::runtime_error);
}

// One edit to the good source and the refusal expected for it. The edited line and the reported
// line differ when a surplus line is added, since the fault then lies on the line after it. The
// message needs to hold only a part of the error's text.
struct Refusal {
    const char* name;
    int line;                 // line of the fault
    std::string replacement;  // that line's new text
    bool drop;                // the line is removed instead
    int faultLine;            // where the fault is reported
    int column;
    const char* message;
};

TEST(PictureSource, AFaultySourceIsRefusedWithItsLineAndColumn) {
    // A plain source to spoil: blanks in two colours, keys a and b.
    const std::string good = DecompilePicture(
        Image(kDefaultHeader, [](int k) { return std::pair<std::uint8_t, std::uint8_t>(32, k < 80 ? 0x1F : 0x07); }));
    // The section headings are looked up, so the cases do not depend on how many colours the
    // legend has.
    const int legend = LineOf(good, "legend");
    const int picture = LineOf(good, "picture");
    const int colours = LineOf(good, "colours");
    // Several cases replace this line and rely on key a being defined here. The next legend line
    // then defines a second time to provoke the duplicate.
    ASSERT_EQ(LineText(good, legend + 1), "a = white on blue");
    // A row is a bar, 80 cells and a bar, so cell n stands in column n + 1. The short row closes
    // in column 81, and the long row has its 81st cell in column 82, where the closing bar should
    // be.
    const std::string row = LineText(good, picture + 3);
    const std::string keys = LineText(good, colours + 2);

    // Where something is absent at the end of a line, the column is the one just past it: "a =
    // white" has nine characters and is refused at column 10. A dropped line is reported at its
    // own number, where the following text or the end of the source now stands.
    const Refusal cases[] = {
        {"short row", picture + 3, row.substr(0, 80) + "|", false, picture + 3, 81,
         "picture row has 79 cells; it needs 80"},
        {"long row", picture + 3, row.substr(0, 81) + " |", false, picture + 3, 82,
         "picture row has 81 cells; it needs 80"},
        {"no closing bar", picture + 3, row.substr(0, 81), false, picture + 3, 82, "picture row must end with |"},
        {"too few rows", picture + 25, "", true, picture + 25, 1, "picture has 24 rows; it needs 25"},
        {"too many rows", picture + 25, LineText(good, picture + 25) + "\n" + row, false, picture + 26, 1,
         "picture has more than 25 rows"},
        {"too few colour rows", colours + 25, "", true, colours + 25, 1, "colours has 24 rows; it needs 25"},
        {"unknown foreground", legend + 1, "a = purple on blue", false, legend + 1, 5, "unknown colour \"purple\""},
        {"unknown background", legend + 1, "a = white on orange", false, legend + 1, 14, "unknown colour \"orange\""},
        {"bright background", legend + 1, "a = white on light blue", false, legend + 1, 14, "a background must be"},
        {"no \"on\"", legend + 1, "a = white", false, legend + 1, 10, "expected \"FOREGROUND on BACKGROUND\""},
        {"key of two characters", legend + 1, "ab = white on blue", false, legend + 1, 2, "expected \"=\""},
        {"key defined twice", legend + 2, "a = red on black", false, legend + 2, 1, "defined twice"},
        {"key not in the legend", colours + 2, "|" + keys.substr(1, 9) + "z" + keys.substr(11), false, colours + 2, 11,
         "the colour key \"z\" is not in the legend"},
        {"glyph outside code page 437", picture + 3, "|" + row.substr(1, 4) + "\xE2\x82\xAC" + row.substr(6), false,
         picture + 3, 6, "no code page 437 character is drawn as U+20AC"},
        {"not UTF-8", picture + 3, "|" + row.substr(1, 4) + "\xFF" + row.substr(6), false, picture + 3, 6,
         "not valid UTF-8"},
        {"no \"picture\"", picture, "", true, picture, 1, "expected the line \"picture\" before the rows"},
        {"no \"colours\"", colours, "", true, colours, 1, "expected the line \"colours\""},
        {"text after the colours", colours + 25, keys + "\nmore", false, colours + 26, 1, "text after the colour rows"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = WithLine(good, c.line, c.replacement, c.drop);
        try {
            CompilePicture(source);
            ADD_FAILURE() << "accepted";
        } catch (const SourceError& error) {
            EXPECT_EQ(error.line(), c.faultLine);
            EXPECT_EQ(error.column(), c.column);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // The unspoiled source compiles, so the refusals above come from the edits alone.
    EXPECT_NO_THROW(CompilePicture(good));
}

TEST(PictureSource, TheToolWritesNothingForAFaultySourceAndFailsWithItsPlace) {
    StationDir dir;
    const std::string good = ReadText(std::string(QSL_SCREEN_SOURCES) + "/menu.pic");
    const int legend = LineOf(good, "legend");
    dir.Write("good.pic", good);
    dir.Write("bad.pic", WithLine(good, legend + 1, "a = light cyan on pink"));
    const std::string tool = QSLSCREEN_BINARY;

    auto run = [&](const std::string& args) {
        // The file names are relative, so the station directory must be the working directory of
        // the command. Each run overwrites err.txt, which therefore has to be read before the next
        // run.
        int status = std::system((tool + " " + args + " 2>err.txt").c_str());
        // A tool that did not exit by itself gives -1, which cannot be taken for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_NE(run("compile bad.pic bad.ovr"), 0);
    // A refused source must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(dir.Exists("bad.ovr"));
    // In "a = light cyan on pink" the word pink starts at column 4 + 10 + 4 + 1 = 19.
    EXPECT_NE(dir.Read("err.txt").find("bad.pic: line " + std::to_string(legend + 1) + ", column 19: unknown colour"),
              std::string::npos)
        << dir.Read("err.txt");

    EXPECT_EQ(run("compile good.pic scr2.ovr"), 0);
    EXPECT_EQ(run("decompile scr2.ovr again.pic"), 0);
    EXPECT_EQ(dir.Read("again.pic"), good);
    EXPECT_NE(run("compile missing.pic x.ovr"), 0);
    // An unknown command must fail too, even with a good source named after it.
    EXPECT_NE(run("draw good.pic"), 0);
}

}  // namespace
}  // namespace qsl::qslscreen
