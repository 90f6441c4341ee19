// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "files/failure.h"
#include "text/color.h"

namespace qsl {
namespace {

// Fills every cell of `row` with `ch` so a test can see whether it moved.
void Mark(Screen& screen, int row, char ch) {
    // Sets characters only, straight in the cells: attributes and the cursor stay as they were, so
    // a test can mark rows before or after placing the cursor.
    for (int column = 1; column <= kColumns; ++column) screen.At(row, column).ch = static_cast<std::uint8_t>(ch);
}

struct FitCase {
    const char* name;
    // May be kPastLastColumn, the state after a character was written in column 80.
    int column;    // where the cursor stands before writing
    int length;    // characters written
    int firstRow;  // where the first character lands, relative to row 5
    int firstColumn;
    int endRow;  // cursor afterwards, relative to row 5
    int endColumn;
};

// Each FitCase runs as a test of its own, named by the case's first field.
class FitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRule, TextStartsWhereItFits) {
    const FitCase& c = GetParam();
    Screen screen;
    screen.Clear();
    // PlaceCursor and not MoveCursor, because one case starts past the last column, which
    // MoveCursor refuses.
    screen.PlaceCursor(5, c.column);
    screen.WriteText(std::string(static_cast<std::size_t>(c.length), 'X'));
    EXPECT_EQ(screen.At(5 + c.firstRow, c.firstColumn).ch, 'X');
    // A blank to the left proves that the text did not begin earlier. Column 1 has no left
    // neighbour to look at.
    if (c.firstColumn > 1) {
        EXPECT_EQ(screen.At(5 + c.firstRow, c.firstColumn - 1).ch, ' ');
    }
    EXPECT_EQ(screen.cursorRow(), 5 + c.endRow);
    EXPECT_EQ(screen.cursorColumn(), c.endColumn);
}

// Text moves down when its last character would pass column 80: from column 60, 30 characters
// would end at 89, so they start on the next row and leave the cursor at 31. From 51 they end
// exactly at 80 and stay. At column 1 a move would gain nothing, so 100 characters start there and
// wrap, the last 20 on the next row.
INSTANTIATE_TEST_SUITE_P(Screen, FitRule,
                         ::testing::Values(FitCase{"TooLongMovesToNextRow", 60, 30, 1, 1, 1, 31},
                                           FitCase{"ExactFitStaysPastLastColumn", 51, 30, 0, 51, 0, kPastLastColumn},
                                           FitCase{"ColumnOneNeverMoves", 1, 100, 0, 1, 1, 21},
                                           FitCase{"PastLastColumnMovesFirst", kPastLastColumn, 1, 1, 1, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, PutIgnoresTheFitRuleAndWraps) {
    Screen screen;
    screen.Clear();
    screen.MoveCursor(5, 60);
    screen.Put(std::string(30, 'X'));
    // Columns 60 to 80 take 21 of the 30 characters and the other 9 wrap to row 6, which leaves
    // the cursor in column 10.
    EXPECT_EQ(screen.RowText(5), std::string(59, ' ') + std::string(21, 'X'));
    EXPECT_EQ(screen.RowText(6).substr(0, 10), std::string(9, 'X') + ' ');
    EXPECT_EQ(screen.cursorRow(), 6);
    EXPECT_EQ(screen.cursorColumn(), 10);
}

TEST(Screen, FullBottomRowScrollsOnlyAtTheNextLineEnd) {
    Screen screen;
    screen.Clear();
    Mark(screen, 1, '1');
    Mark(screen, 2, '2');
    Mark(screen, 25, 'S');
    // Row 24 is the last row of the scrolling window. Starting in column 1, the 80 characters fill
    // it without the fit rule or a wrap coming in.
    screen.MoveCursor(24, 1);
    screen.WriteText(std::string(80, 'B'));
    // Nothing has scrolled yet: the full row only leaves the cursor past column 80, and the scroll
    // waits for the line end.
    EXPECT_EQ(screen.RowText(1), std::string(80, '1'));
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), kPastLastColumn);

    // The colour changes between the text and the line end, so the blank row that scrolls in shows
    // which attribute it takes: the one current at the scroll, 0x0E.
    screen.SetColor(kYellow, kBlack);
    screen.LineEnd();
    EXPECT_EQ(screen.RowText(1), std::string(80, '2'));
    EXPECT_EQ(screen.RowText(23), std::string(80, 'B'));
    EXPECT_EQ(screen.RowText(24), std::string(80, ' '));
    EXPECT_EQ(screen.At(24, 1).attr, 0x0E);
    EXPECT_EQ(screen.RowText(25), std::string(80, 'S'));
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, LineEndMovesDownOrScrollsTheWindow) {
    struct Case {
        int fromRow;  // a line end made here, with 'K' filling row 8, 'W' row 24, 'S' row 25
        int toRow;    // where the cursor goes
        int rowOfK;   // where row 8 stands afterwards
        int rowOfW;
    };
    // From rows 7 and 23 the cursor just moves down. From 24 the window scrolls, so the mark on
    // row 8 goes to 7 and that on 24 to 23. Row 25 acts like 24: the cursor goes back into the
    // window, which scrolls, while row 25 keeps its text.
    for (const Case& c : {Case{7, 8, 8, 24}, Case{23, 24, 8, 24}, Case{24, 24, 7, 23}, Case{25, 24, 7, 23}}) {
        Screen screen;
        screen.Clear();
        Mark(screen, 8, 'K');
        Mark(screen, 24, 'W');
        Mark(screen, 25, 'S');
        screen.MoveCursor(c.fromRow, 30);
        screen.LineEnd();
        EXPECT_EQ(screen.cursorRow(), c.toRow) << c.fromRow;
        EXPECT_EQ(screen.cursorColumn(), 1) << c.fromRow;
        EXPECT_EQ(screen.RowText(c.rowOfK), std::string(80, 'K')) << c.fromRow;
        EXPECT_EQ(screen.RowText(c.rowOfW), std::string(80, 'W')) << c.fromRow;
        EXPECT_EQ(screen.RowText(25), std::string(80, 'S')) << c.fromRow;
    }
}

TEST(Screen, ClearRowLeavesColumnEighty) {
    Screen screen;
    screen.Clear();
    Mark(screen, 16, 'Z');
    screen.ClearRow(16);
    // Only 79 cells are wiped and the cursor stops on column 80, so the last character survives.
    EXPECT_EQ(screen.RowText(16), std::string(79, ' ') + 'Z');
    EXPECT_EQ(screen.cursorRow(), 16);
    EXPECT_EQ(screen.cursorColumn(), 80);
}

TEST(Screen, ClearUsesTheCurrentAttributeAndHomesTheCursor) {
    Screen screen;
    Mark(screen, 25, 'Q');
    screen.MoveCursor(20, 40);
    screen.SetColor(kWhite, kRed);
    screen.Clear();
    for (int row : {1, 13, 25}) {
        EXPECT_EQ(screen.RowText(row), std::string(80, ' '));
        // Background 4 in the high half and foreground 15 in the low half give 0x4F. Looking at
        // column 80 and at row 25 shows that Clear reaches cells which ClearRow and scrolling
        // leave alone.
        EXPECT_EQ(screen.At(row, 80).attr, 0x4F);
    }
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, SetColorBuildsTheAttribute) {
    struct Case {
        int foreground, background;
        std::uint8_t attribute;
    };
    // Foregrounds from 16 up blink: 28 is 16 + 12, so the blink bit 0x80 joins 0x0C to give 0x8C.
    // Of the background only the low three bits count, so 15 becomes 7 and, with foreground 7, the
    // attribute is 0x77.
    for (const Case& c : {Case{11, 0, 0x0B}, Case{28, 0, 0x8C}, Case{0, 7, 0x70}, Case{0, 4, 0x40}, Case{31, 7, 0xFF},
                          Case{7, 15, 0x77}}) {
        Screen screen;
        screen.SetColor(c.foreground, c.background);
        EXPECT_EQ(screen.attribute(), c.attribute) << c.foreground << " on " << c.background;
    }
}

TEST(Screen, OutOfRangeArgumentsAreAnIllegalFunctionCall) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*call)(Screen&);
    };
    // Each value lies one step outside its range. PlaceCursor accepts column 81, so its first
    // refused column is 82, while MoveCursor already refuses 81.
    const Case cases[] = {
        {"foreground -1", [](Screen& s) { s.SetColor(-1, 0); }},
        {"foreground 32", [](Screen& s) { s.SetColor(32, 0); }},
        {"background -1", [](Screen& s) { s.SetColor(7, -1); }},
        {"background 16", [](Screen& s) { s.SetColor(7, 16); }},
        {"row 0", [](Screen& s) { s.MoveCursor(0, 1); }},
        {"row 26", [](Screen& s) { s.MoveCursor(26, 1); }},
        {"column 0", [](Screen& s) { s.MoveCursor(1, 0); }},
        {"column 81", [](Screen& s) { s.MoveCursor(1, 81); }},
        {"placed column 82", [](Screen& s) { s.PlaceCursor(1, 82); }},
    };
    for (const Case& c : cases) {
        Screen screen;
        // A known colour and position, set before the bad call, let the checks at the end show
        // that a refused call changes neither.
        screen.SetColor(kLightGreen, kBlack);
        screen.MoveCursor(3, 4);
        try {
            c.call(screen);
            // ADD_FAILURE records the fault without throwing, so the state checks below still run.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Illegal function call") << c.name;
        }
        EXPECT_EQ(screen.attribute(), 0x0A) << c.name;
        EXPECT_EQ(screen.cursorRow(), 3) << c.name;
        EXPECT_EQ(screen.cursorColumn(), 4) << c.name;
    }
}

TEST(Screen, ExtremePositionsAreAccepted) {
    Screen screen;
    screen.MoveCursor(25, 80);
    EXPECT_EQ(screen.cursorRow(), 25);
    // The column past the last can be asked for on the bottom row as well, and the request does
    // not scroll or wrap.
    screen.PlaceCursor(25, kPastLastColumn);
    EXPECT_EQ(screen.cursorColumn(), kPastLastColumn);
}

}  // namespace
}  // namespace qsl
