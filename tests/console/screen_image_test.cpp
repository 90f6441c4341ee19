// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/screen_image.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "console/text_console.h"
#include "files/failure.h"
#include "support/scripted_io.h"
#include "support/station_dir.h"
#include "text/color.h"

namespace qsl {
namespace {

using test::StationDir;

// Data byte i of a test picture; never 0, so it differs from the blank
// screen the tests start from.
std::uint8_t DataByte(std::size_t i) { return static_cast<std::uint8_t>(1 + i % 255); }

// A header announcing `length` followed by `present` data bytes.
std::string Image(unsigned length, std::size_t present, std::uint8_t kind = kImageKind) {
    // The announced length and the number of data bytes are set apart, so a test can build a file
    // that promises more, or fewer, bytes than it holds. Segment and offset are arbitrary: no
    // expectation here depends on them. The length is narrowed to 16 bits, so 65535 is the largest
    // a case can announce.
    const ImageHeaderBytes header =
        HeaderBytes({.kind = kind, .segment = 0x1234, .offset = 0x5678, .length = static_cast<std::uint16_t>(length)});
    std::string bytes(header.begin(), header.end());
    for (std::size_t i = 0; i < present; ++i) bytes.push_back(static_cast<char>(DataByte(i)));
    return bytes;
}

// A screen of zero bytes with the cursor and attribute away from their start.
Screen MarkedScreen() {
    Screen screen;
    // Zero cells are what make a partial load visible: DataByte never gives 0, so a 0 read back
    // later means the loader did not write that byte.
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) screen.At(row, column) = Cell{0, 0};
    }
    // ExpectShown looks for exactly this colour pair and this position, so a change here needs the
    // same change there.
    screen.SetColor(kYellow, kBlue);
    screen.MoveCursor(5, 7);
    return screen;
}

// Checks that exactly the first `shown` data bytes reached the screen, and
// that the cursor and attribute were left alone.
void ExpectShown(const Screen& screen, std::size_t shown) {
    for (std::size_t i = 0; i < kImageScreenBytes; ++i) {
        // Two data bytes make one cell, character first and attribute second, and cells run along
        // each row. Byte 101 belongs to cell 50, which is row 1, column 51, and being odd it is
        // the attribute.
        const Cell& cell = screen.At(static_cast<int>(i / 2 / kColumns) + 1, static_cast<int>(i / 2 % kColumns) + 1);
        std::uint8_t byte = i % 2 == 0 ? cell.ch : cell.attr;
        // The assertion leaves this function at the first wrong byte, so a shifted picture gives
        // one message instead of thousands.
        ASSERT_EQ(byte, i < shown ? DataByte(i) : 0) << "data byte " << i;
    }
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 7);
    EXPECT_EQ(screen.attribute(), Attribute(kYellow, kBlue));
}

// Loads `name` and returns the text of the Failure. A load that succeeds gives a text no case
// expects, so a missing failure shows up as a plain mismatch.
std::string FailureText(Screen& screen, const std::string& name) {
    try {
        LoadScreenImageFile(screen, name);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

struct LoadCase {
    const char* name;
    std::string file;
    // The smallest of the announced length, the bytes present and the 4000 the screen holds. For
    // 6000 announced and 4500 present that is 4000.
    std::size_t shown;    // data bytes that reach the screen
    // Failure depends on the announced length against the bytes present, not on whether the screen
    // was filled: 6000 announced with 4500 present fills the screen and still fails.
    const char* failure;  // nullptr: the load succeeds
};

// A length of 2000 covers 1000 cells: 12 rows of 80 take 960 and the other 40 end in the middle of
// row 13. With 101 bytes present, the last one sets the character of cell 50 and leaves its
// attribute at 0.
TEST(ScreenImageLoad, ShowsTheDataBytesTheLengthGivesAndFailsOnAShortFile) {
    const LoadCase cases[] = {
        {"whole screen", Image(4000, 4000), 4000, nullptr},
        {"length 2000: rows 1 to 12 and half of row 13", Image(2000, 2000), 2000, nullptr},
        {"length 0 changes nothing", Image(0, 0), 0, nullptr},
        {"length above 4000, all bytes there", Image(4100, 4100), 4000, nullptr},
        {"bytes after the data are ignored", Image(4000, 5000), 4000, nullptr},
        {"any kind byte", Image(4000, 4000, 0x00), 4000, nullptr},
        {"empty file", "", 0, "Bad file mode"},
        {"5-byte file", Image(4000, 0).substr(0, 5), 0, "Bad file mode"},
        {"data ends early, mid-cell", Image(4000, 101), 101, "Bad file mode"},
        {"length 65535 in a short file", Image(65535, 10), 10, "Bad file mode"},
        {"length above 4000, data ends past the screen", Image(6000, 4500), 4000, "Bad file mode"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        StationDir dir;
        dir.Write("scr1.ovr", c.file);
        Screen screen = MarkedScreen();
        if (c.failure == nullptr) {
            EXPECT_NO_THROW(LoadScreenImageFile(screen, "scr1.ovr"));
        } else {
            EXPECT_EQ(FailureText(screen, "scr1.ovr"), c.failure);
        }
        // Checked after failures too: the bytes read before the data ran out stay on the screen
        // and are not rolled back.
        ExpectShown(screen, c.shown);
    }
}

TEST(ScreenImageLoad, AFileThatCannotBeOpenedOrReadLeavesTheScreenAlone) {
    StationDir dir;
    dir.Write("scr6.ovr", Image(4000, 4000));
    // A regular file standing where a directory is needed makes the path itself wrong, which has
    // another text than a name that is simply absent.
    dir.Write("plain", "x");
    // Linux lets a directory be opened for reading but refuses to read from it, so this entry
    // exists under the right name and still yields no data.
    std::filesystem::create_directory(dir.path() / "scr2.ovr");
    struct {
        const char* name;
        const char* failure;
    } const cases[] = {
        {"scr1.ovr", "File not found"},
        {"SCR6.OVR", "File not found"},  // names are matched exactly
        {"scr2.ovr", "Path/File access error"},
        {"plain/scr1.ovr", "Path/File access error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen = MarkedScreen();
        EXPECT_EQ(FailureText(screen, c.name), c.failure);
        ExpectShown(screen, 0);
    }
}

TEST(ScreenImageLoad, AnUnreadableFileGivesItsText) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    StationDir dir;
    dir.Write("scr4.ovr", Image(4000, 4000));
    // The permissions go only after the file is written, so the picture itself is sound and the
    // refusal is the one thing that can fail the load.
    std::filesystem::permissions(dir.path() / "scr4.ovr", std::filesystem::perms::none);
    Screen screen = MarkedScreen();
    EXPECT_EQ(FailureText(screen, "scr4.ovr"), "Path/File access error");
    ExpectShown(screen, 0);
}

TEST(ScreenImageLoad, TheConsoleLoadsOntoItsOwnScreen) {
    StationDir dir;
    dir.Write("scr3.ovr", StationDir::Picture('3'));
    test::ScriptedIo io;
    TextConsole console(io);
    console.LoadScreenImage("scr3.ovr");
    // The first and the last cell together show that the picture reached both ends of the
    // console's screen.
    EXPECT_EQ(console.screen().At(1, 1), (Cell{'3', 0x07}));
    EXPECT_EQ(console.screen().At(25, 80), (Cell{'|', 0x07}));
    // The console lets the loader's Failure through to its caller.
    EXPECT_THROW(console.LoadScreenImage("scr9.ovr"), Failure);
}

}  // namespace
}  // namespace qsl
