// SPDX-License-Identifier: GPL-3.0-or-later
// Files made to break the program: profile values and picture cells holding
// every byte, a profile of megabytes on one line, and a picture whose header
// promises far more than the file holds; and what a terminal sends that is
// no key, typed into an answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e_faults/fault_checks.h"
#include "picture_names.h"
#include "support/picture_file.h"
#include "text/color.h"

namespace qsl::faults {
namespace {

using pty::PtyProgram;
using test::PictureFile;

// Every byte a stored value can hold: all but NUL, the double quote that
// ends a value, the comma and the byte 1A that ends the file.
std::string EveryValueByte() {
    std::string bytes;
    for (int b = 0x01; b <= 0xFF; ++b) {
        if (b != '"' && b != ',' && b != 0x1A) bytes += static_cast<char>(b);
    }
    return bytes;
}

// Where the screen shows a cell's byte (a NUL cell shows as a blank).
std::uint8_t Shown(std::uint8_t byte) { return byte == 0 ? ' ' : byte; }

void ExpectBytesAt(const pty::EmulatedScreen& screen, int row, int column, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int at = column + static_cast<int>(i);
        const int r = row + (at - 1) / 80;
        const int c = (at - 1) % 80 + 1;
        EXPECT_EQ(screen.Byte(r, c), Shown(static_cast<std::uint8_t>(bytes[i]))) << "cell " << r << "," << c;
    }
}

TEST(HostileProfile, ValuesOfEveryByteShowAsGlyphsAndSaveBackUnchanged) {
    const std::string bytes = EveryValueByte();
    // Cut to fill the editor's places: the callsign ends where the first
    // name starts, which ends in column 80; the antenna is too long for its
    // row and so starts on the next one.
    const std::string call = bytes.substr(0, 25);
    const std::string name = bytes.substr(25, 27);
    const std::string rig = bytes.substr(52, 48);
    const std::string antenna = bytes.substr(100);
    const std::string profile = ProfileLine(name, call, rig, antenna);
    ProgramStation station(profile);
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    run.Send("2\r");
    ASSERT_TRUE(WaitForEditor(run));

    ExpectBytesAt(run.screen(), 7, 29, call);
    ExpectBytesAt(run.screen(), 7, 54, name);
    ExpectBytesAt(run.screen(), 9, 33, rig);
    ExpectBytesAt(run.screen(), 12, 1, antenna);
    EXPECT_EQ(pty::FindStrayControl(run.output()), "");

    run.Send("G\r");
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_EQ(station.Profile(), profile);
}

TEST(HostilePicture, CellsOfEveryByteAndAttributeShowAsGlyphsInTheirColours) {
    std::string cells;
    for (int cell = 0; cell < 2000; ++cell) {
        cells += static_cast<char>(cell % 256);
        cells += static_cast<char>((cell * 37 + cell / 256) % 256);
    }
    ProgramStation station{kProfile};
    station.dir.Write(pictures::kMenu, PictureFile(4000, cells));
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));

    const pty::EmulatedScreen& screen = run.screen();
    const auto underPrompt = [](int row, int column) {
        return row == 23 && column >= 26 && column < 26 + static_cast<int>(kMenuPrompt.size());
    };
    // The frame may reach the terminal in more than one read: all of it first.
    const auto allDrawn = [&] {
        for (int cell = 0; cell < 2000; ++cell) {
            const int row = cell / 80 + 1;
            const int column = cell % 80 + 1;
            if (!underPrompt(row, column) &&
                screen.Byte(row, column) != Shown(static_cast<std::uint8_t>(cells[2 * cell])))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(run.WaitUntil(allDrawn));
    for (int cell = 0; cell < 2000; ++cell) {
        const int row = cell / 80 + 1;
        const int column = cell % 80 + 1;
        if (underPrompt(row, column)) continue;
        const auto ch = static_cast<std::uint8_t>(cells[2 * cell]);
        const auto attr = static_cast<std::uint8_t>(cells[2 * cell + 1]);
        SCOPED_TRACE(::testing::Message()
                     << "cell " << row << "," << column << " byte " << int(ch) << " attribute " << int(attr));
        EXPECT_EQ(screen.Byte(row, column), Shown(ch));
        EXPECT_EQ(screen.Background(row, column), (attr >> 4) & 7);
        // A blank may be drawn in any foreground.
        if (ch != 0 && ch != ' ' && ch != 0xFF) {
            EXPECT_EQ(screen.Foreground(row, column), attr & 0x0F);
            EXPECT_EQ(screen.Blink(row, column), (attr & 0x80) != 0);
        }
    }
    EXPECT_EQ(pty::FindStrayControl(run.output()), "");
}

TEST(HostileProfile, AFirstNameOfMegabytesLoadsShowsWrappedAndSavesBackWhole) {
    constexpr std::size_t kLength = 4 * 1024 * 1024;
    std::string name(kLength, ' ');
    for (std::size_t i = 0; i < kLength; ++i) name[i] = static_cast<char>('A' + i % 26);
    const std::string profile = ProfileLine(name, "DL1ABC", "FT-817", "DIPOLE");
    ProgramStation station(profile);
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run, 60s));
    run.Send("2\r");
    ASSERT_TRUE(WaitForEditor(run, 60s));

    // Too long for the rest of row 7, the name starts at (8, 1) and runs on,
    // scrolling, so its last 64 characters end up on row 24 and the rows
    // above hold the 80 before each.
    EXPECT_EQ(run.screen().RowBytes(24), name.substr(kLength - 64) + std::string(16, ' '));
    EXPECT_EQ(run.screen().RowBytes(23), name.substr(kLength - 144, 80));
    EXPECT_EQ(run.screen().RowBytes(22), name.substr(kLength - 224, 80));
    EXPECT_TRUE(run.screen().TextAt(9, 33, "FT-817"));

    run.Send("G\r");
    ASSERT_TRUE(WaitForMenuPrompt(run, 60s));
    EXPECT_TRUE(station.Profile() == profile);
}

// The cells of the short file's 500 cells: letters on a blue background.
std::string ShortPictureCells() {
    std::string cells;
    for (int cell = 0; cell < 500; ++cell) {
        cells += static_cast<char>('a' + cell % 26);
        cells += '\x1E';
    }
    return cells;
}

void ExpectShortPictureRow(const pty::EmulatedScreen& screen, int row) {
    const std::string cells = ShortPictureCells();
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(screen.Byte(row, column), cells[2 * ((row - 1) * 80 + column - 1)]) << row << "," << column;
        EXPECT_EQ(screen.Background(row, column), kBlue) << row << "," << column;
    }
}

TEST(ShortPicture, ShowsTheCellsReadAndTrapsBadFileMode) {
    ProgramStation station{kProfile};
    station.dir.Write(pictures::kContactEntry, PictureFile(65535, ShortPictureCells()));
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    run.Send("1\r");
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "Bad file mode - press any key"));
    EXPECT_EQ(run.screen().Foreground(25, 1), kWhite);
    EXPECT_EQ(run.screen().Background(25, 1), kRed);
    for (int row = 1; row <= 6; ++row) ExpectShortPictureRow(run.screen(), row);
    EXPECT_EQ(run.screen().RowBytes(7).substr(0, 20), "mnopqrstuvwxyzabcdef");  // cells 480 to 499

    run.Send("x");
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_TRUE(run.screen().Find("MAIN MENU"));
    const std::optional<pty::ExitStatus> status = LeaveNormally(run);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(station.Profile(), kProfile);
}

// The menu picture is one the operator cannot do without: its failure ends
// the program through the fatal stop, as cleanly as any other end.
TEST(ShortPicture, AsTheMenuEndsTheProgramThroughTheFatalStop) {
    ProgramStation station{kProfile};
    station.dir.Write(pictures::kMenu, PictureFile(65535, ShortPictureCells()));
    PtyProgram run(station.Options());
    ASSERT_TRUE(run.WaitForTextAt(2, 1, "Bad file mode in line 310 of module "));
    ASSERT_TRUE(run.WaitForTextAt(4, 1, kHitAnyKey));
    for (int row : {1, 3, 5, 6}) ExpectShortPictureRow(run.screen(), row);

    const std::optional<pty::ExitStatus> status = run.PressUntilExit("x");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    ExpectTerminalRestored(run);
    EXPECT_TRUE(run.screen().Find("Bad file mode in line 310 of module "));
    EXPECT_TRUE(run.screen().Find(kHitAnyKey));
    EXPECT_EQ(pty::FindStrayControl(run.output()), "");
    EXPECT_EQ(station.Profile(), kProfile);
}

// Control sequences of any length and the strings terminals and multiplexers
// send (a window title, an answer to a query) type nothing into an answer.
TEST(HostileKeys, LongSequencesAndTerminalStringsTypeNothingIntoAnAnswer) {
    ProgramStation station{kProfile};
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    run.Send("2\r");
    ASSERT_TRUE(WaitForEditor(run));
    run.Send("R\r");
    ASSERT_TRUE(run.WaitForTextAt(21, 17, "PLEASE ENTER YOUR RIG INFO: "));
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "1;";
    run.Send("IC\x1b[" + forty + "m");
    run.Send("-\x1b]0;title\a");
    run.Send("7\x1bP1$r0m\x1b\\");
    run.Send("05\x1b]2;" + std::string(3000, 't') + "\x1b\\");
    run.Send("\r");
    ASSERT_TRUE(WaitForEditor(run)) << run.screen().RowText(21);
    run.Send("G\r");
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_EQ(station.Profile(), ProfileLine("HANS", "DL1ABC", "IC-705", "DIPOLE"));
}

}  // namespace
}  // namespace qsl::faults
