// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in terminals larger than 80 x 25: every screen shows the
// same cells in the top-left 80 x 25 as in an 80 x 25 terminal, and nothing
// beside them, through the title, the menu and its scrolls, the contact
// screen, the profile editor, the exit confirmation and a resize in the
// middle of a typed line.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "e2e/station_fixture.h"

namespace qsl::e2e {
namespace {

using qsl::kColumns;
using qsl::kRows;

// Plays one fixed session twice, first at 80 x 25 and then in a larger terminal, and compares the
// two after each step. The first run supplies the expected pictures, so the test proves that the
// sizes agree, not that a screen is right in itself. Each step holds the keys to send and a
// condition that tells when its screen is ready; the screen is then turned into a list of strings
// that can be compared and reported cell by cell. Steps build on the state left by those before
// them, so their order matters.
struct Size {
    int rows;
    int columns;
};

// What a cell shows: a blank's foreground and blink are unseen.
std::string CellText(const EmulatedScreen& screen, int row, int column) {
    const char32_t ch = screen.Char(row, column);
    // A no-break space loses its foreground and blink like a plain one but keeps its own code, so
    // the two still compare as different.
    const bool blank = ch == U' ' || ch == U'\u00A0';
    int background = screen.Background(row, column);
    if (background == -1) background = 0;  // the default black of a cell never drawn
    // The form is code/foreground/background: a letter A in colour 14 on black gives "65/14/0",
    // and a plain blank on black gives "32/-/0", the value Picture takes for an empty cell.
    return std::to_string(static_cast<unsigned>(ch)) + "/" +
           (blank ? std::string("-") : std::to_string(screen.Foreground(row, column))) + "/" +
           std::to_string(background) + (blank || !screen.Blink(row, column) ? "" : "/blink");
}

// The top-left 80 x 25 and the cursor, one entry per cell; then one entry
// for every cell beside them that shows anything.
std::vector<std::string> Picture(const EmulatedScreen& screen) {
    // The order is fixed, and Difference relies on it: entries 0 to 1999 are the cells row by row,
    // entry 2000 is the cursor, and what lies beside the screen follows.
    std::vector<std::string> cells;
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) cells.push_back(CellText(screen, row, column));
    const CursorState cursor = screen.cursor();
    cells.push_back(cursor.visible ? "cursor " + std::to_string(cursor.row) + "," + std::to_string(cursor.column)
                                   : "cursor hidden");
    // At 80 x 25 this loop adds nothing, so one visible cell outside the area makes the list
    // longer than the expected one and the comparison fails.
    for (int row = 1; row <= screen.rows(); ++row)
        for (int column = 1; column <= screen.columns(); ++column)
            if ((row > kRows || column > kColumns) && CellText(screen, row, column) != "32/-/0")
                cells.push_back("beside the screen at " + std::to_string(row) + "," + std::to_string(column));
    return cells;
}

std::string Difference(const std::vector<std::string>& expected, const std::vector<std::string>& shown) {
    std::string text;
    int listed = 0;
    // Running to the longer list reports surplus entries too, and the limit of eight keeps a
    // wholly different screen from flooding the log.
    for (std::size_t i = 0; i < std::max(expected.size(), shown.size()) && listed < 8; ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < shown.size() ? shown[i] : "(nothing)";
        if (want == got) continue;
        ++listed;
        // The index is turned back into a position counted from 1: entry 1765 is row 1765 / 80 + 1
        // = 23, column 1765 % 80 + 1 = 6. Later entries name themselves and get no position.
        text += i < static_cast<std::size_t>(kRows * kColumns)
                    ? "cell " + std::to_string(i / kColumns + 1) + "," + std::to_string(i % kColumns + 1) + ": "
                    : std::string();
        text += "want " + want + ", shown " + got + "\n";
    }
    return text;
}

// Empty keys mean that the step only waits. The condition must not hold before the new screen is
// drawn, because the reference picture is taken as soon as it does.
struct Step {
    std::string keys;
    std::function<bool(const EmulatedScreen&)> ready;
    bool resizeAfter = false;  // in a larger terminal, the size changes here
};

bool CursorAt(const EmulatedScreen& s, int row, int column) {
    return s.cursor().visible && s.cursor().row == row && s.cursor().column == column;
}

std::vector<Step> Session() {
    // The text alone could be there before the program is ready for an answer, so the cursor must
    // also stand at the end of the prompt.
    const auto menu = [](const EmulatedScreen& s) {
        return s.Find("MAIN MENU") && s.TextAt(23, 26, kMenuPrompt) && CursorAt(s, 23, 53);
    };
    // The title counts as ready only when its bottom right corner is drawn, so that it is not
    // recorded half finished. The callsign is split into "Q9" and "XY" to put the resize between
    // them: the line must go on as "Q9XY" with nothing lost.
    return {
        {"",
         [](const EmulatedScreen& s) { return s.Find("Labels for your QSL cards") && s.Char(25, 80) == U'\u255D'; }},
        {"", menu},
        {"ABC\r", [](const EmulatedScreen& s) { return s.TextAt(23, 1, "Redo from start") && CursorAt(s, 24, 28); }},
        {"7\r", [](const EmulatedScreen& s) { return s.TextAt(22, 1, "Redo from start") && CursorAt(s, 23, 53); }},
        {"1\r",
         [](const EmulatedScreen& s) { return s.TextAt(17, 11, "Please Enter The Date") && s.cursor().visible; }},
        {"14-XII-26\r14.205\rSSB\r",
         [](const EmulatedScreen& s) { return s.TextAt(17, 15, "Please Enter The Callsign") && s.cursor().visible; }},
        {"Q9", [](const EmulatedScreen& s) { return s.Find("Station Worked: ? Q9") && s.cursor().visible; }, true},
        {"XY", [](const EmulatedScreen& s) { return s.Find("Station Worked: ? Q9XY") && s.cursor().visible; }},
        {"\r1234\r59\rP",
         [](const EmulatedScreen& s) { return s.Find("Is Everything Correct (Y/N)?") && s.TextAt(13, 40, "PLEASE"); }},
        {"Y",
         [](const EmulatedScreen& s) {
             // The question must be gone as well as the prompt back, or the picture could mix the
             // two screens.
             return s.TextAt(17, 15, "Please Enter The Callsign") && !s.Find("Is Everything") && s.cursor().visible;
         }},
        {"P\r", menu},
        {"2\r",
         [](const EmulatedScreen& s) { return s.TextAt(21, 30, "ENTER YOUR SELECTION: ") && s.cursor().visible; }},
        {"C\r",
         [](const EmulatedScreen& s) { return s.TextAt(21, 23, "PLEASE ENTER YOUR CALL: ") && s.cursor().visible; }},
        {"Q9\r",
         [](const EmulatedScreen& s) {
             return s.TextAt(7, 29, "Q9") && s.TextAt(21, 30, "ENTER YOUR SELECTION: ") && s.cursor().visible;
         }},
        {"G\r", menu},
        {"99\r", [](const EmulatedScreen& s) { return s.TextAt(22, 32, "ARE YOU SURE ??"); }},
        {"N", menu},
    };
}

// The fixture is already a gtest Test, so only the parameter interface is added.
class SizesTest : public StationFixture, public ::testing::WithParamInterface<Size> {
protected:
    // The caller owns this program. It is not among the runs the fixture checks at the end, so the
    // test looks for stray control bytes itself.
    std::unique_ptr<PtyProgram> Run(Size size) {
        // Both files are written anew for each run, so the second session starts from the same
        // profile and an empty printer file, whatever the first one left.
        dir.Write("INFO.DTA", kTomProfileLine);
        dir.Write("LPT1", "");
        ProgramOptions options = Options(std::chrono::microseconds(1000));  // a title of a few seconds
        options.rows = size.rows;
        options.columns = size.columns;
        return std::make_unique<PtyProgram>(options);
    }
};

TEST_P(SizesTest, EveryScreenShowsTheSameCellsAsIn80x25) {
    const std::vector<Step> steps = Session();
    std::vector<std::vector<std::string>> expected;
    {
        // The inner block ends this program before the second one starts in the same directory.
        std::unique_ptr<PtyProgram> run = Run({kRows, kColumns});
        for (std::size_t i = 0; i < steps.size(); ++i) {
            run->Send(steps[i].keys);
            ASSERT_TRUE(run->WaitUntil([&] { return steps[i].ready(run->screen()); }, 20s)) << "step " << i << "\n"
                                                                                            << Dump(*run);
            expected.push_back(Picture(run->screen()));
        }
        EXPECT_EQ(FindStrayControl(run->output()), "");
    }

    const Size size = GetParam();
    // The smallest terminal grows to 200 x 60 and the others shrink to 81 x 26, so both directions
    // are covered and the size stays above 80 x 25.
    const Size resized = size.columns == 81 ? Size{60, 200} : Size{26, 81};
    std::unique_ptr<PtyProgram> run = Run(size);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + " [" + steps[i].keys + "]");
        run->Send(steps[i].keys);
        ASSERT_TRUE(run->WaitUntil([&] { return steps[i].ready(run->screen()); }, 20s)) << Dump(*run);
        // The frame may still be arriving: give it the time to match.
        if (!run->WaitUntil([&] { return Picture(run->screen()) == expected[i]; }, 3s))
            FAIL() << Difference(expected[i], Picture(run->screen())) << Dump(*run);
        // The resize comes after this step's comparison, so the next step is the first to be
        // compared at the new size, still against the picture from 80 x 25.
        if (steps[i].resizeAfter) run->Resize(resized.rows, resized.columns);
    }
    EXPECT_EQ(FindStrayControl(run->output()), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, SizesTest,
                         ::testing::Values(Size{26, 81}, Size{30, 100}, Size{40, 120}, Size{60, 200}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             // A gtest parameter name may hold only letters, digits and
                             // underscores, and must be unique; Size{26, 81} becomes "81x26".
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

}  // namespace
}  // namespace qsl::e2e
