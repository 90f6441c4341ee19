// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/text_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/failure.h"
#include "support/scripted_io.h"
#include "text/color.h"

namespace qsl {
namespace {

// A scripted keyboard that keeps the screen at every key read, with a last
// key held back for after the closing sequence of a stop has discarded the
// rest: the key that ends the stop.
struct WatchedIo : test::SnapshotIo {
    // The held key is handed out only after a discard. A test without a stop never gets it, which
    // is why a wait that outlives its script ends in ScriptEnded.
    WatchedIo() { TypeAfterDiscard("q"); }
};

class Console : public ::testing::Test {
protected:
    // Clearing fills the cells with spaces, which the row comparisons in these tests expect around
    // the text.
    Console() { console.ClearScreen(); }

    void Mark(int row, char ch) {
        for (int column = 1; column <= kColumns; ++column)
            console.screen().At(row, column).ch = static_cast<std::uint8_t>(ch);
    }
    // `from` counts columns from 1, as the screen does, and becomes a string offset by taking 1
    // off.
    std::string Row(int row, int from, std::size_t length) const {
        return console.screen().RowText(row).substr(static_cast<std::size_t>(from - 1), length);
    }

    // Must stay declared before `console`: members are built in this order, and the console is
    // constructed with this object.
    WatchedIo io;
    TextConsole console{io};
};

TEST_F(Console, InputTextShowsPromptAndQuestionMarkAndReturnsTheValue) {
    console.SetColor(kLightCyan, kBlack);
    console.MoveCursor(8, 5);
    io.Type("  W1AW  \r");
    EXPECT_EQ(console.InputText("CALL", true), "W1AW");
    // The typed spaces stay on the screen while the returned value has lost them on both sides.
    EXPECT_EQ(Row(8, 5, 16), "CALL?   W1AW    ");
    EXPECT_EQ(console.screen().At(8, 5).attr, Attribute(kLightCyan, kBlack));
    EXPECT_EQ(console.screen().At(8, 13).attr, Attribute(kLightCyan, kBlack));
    EXPECT_FALSE(console.screen().cursorVisible());
    EXPECT_EQ(console.screen().cursorRow(), 9);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
    // Column 5 plus the six characters of "CALL? " puts the first key at column 11; after two
    // typed spaces the W stands in column 13.
    EXPECT_EQ(io.atKeys.front().cursorColumn(), 11);
}

TEST_F(Console, EmptyPromptWithoutQuestionMarkWritesNothing) {
    console.MoveCursor(8, 5);
    io.Type("X\r");
    EXPECT_EQ(console.InputText("", false), "X");
    // Read from one column before the answer, so a stray question mark or space that pushed the X
    // along would show.
    EXPECT_EQ(Row(8, 4, 3), " X ");
}

TEST_F(Console, CursorIsShownWhileTypingInTheShapeOfTheMode) {
    console.MoveCursor(8, 1);
    io.Type("AB").Press(Key::Scan(scans::Ins)).Type("C\r");
    console.InputText("> ", false);
    // One snapshot per key read: A, B, Ins, C and Enter. The assertion guards the indexing below.
    ASSERT_EQ(io.atKeys.size(), 5u);
    // The cursor as each key is awaited: after "> ", after A, after B, after
    // Ins, after C.
    const std::vector<CursorShape> shapes = {CursorShape::Underline, CursorShape::Underline, CursorShape::Underline,
                                             CursorShape::Block, CursorShape::Block};
    // "> " fills columns 1 and 2, so typing starts in 3. Ins changes the shape but does not move
    // the cursor, hence 5 twice.
    const std::vector<int> columns = {3, 4, 5, 5, 6};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_TRUE(io.atKeys[i].cursorVisible()) << i;
        EXPECT_EQ(io.atKeys[i].cursorShape(), shapes[i]) << i;
        EXPECT_EQ(io.atKeys[i].cursorRow(), 8) << i;
        EXPECT_EQ(io.atKeys[i].cursorColumn(), columns[i]) << i;
    }
}

TEST_F(Console, EnterMakesTheLineEndFromTheCursorsRow) {
    console.MoveCursor(8, 70);
    // Eleven characters fit in columns 70 to 80 and five wrap to row 9. Home then takes the cursor
    // back to row 8, so the line end of Enter lands on row 9, not on 10, though the text reaches
    // that far. Enter still returns the whole answer, not just the part before the cursor.
    io.Type("ABCDEFGHIJKLMNOP").Press(Key::Scan(scans::Home)).Type("\r");
    EXPECT_EQ(console.InputText("", false), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(console.screen().cursorRow(), 9);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
}

TEST_F(Console, RefusedAnswerOnRowSeventeenIsAskedAgainThreeRowsBelow) {
    Mark(18, 'x');
    console.MoveCursor(17, 1);
    // Without quotes the comma splits the answer in two where one value is wanted, so it is
    // refused; the quoted form is one value and comes back without its quotes.
    io.Type("DIPOLE, 40M\r\"DIPOLE, 40M\"\r");
    EXPECT_EQ(console.InputText("ANT", true), "DIPOLE, 40M");
    EXPECT_EQ(Row(17, 1, 18), "ANT? DIPOLE, 40M  ");
    // Enter moves to row 18 and a further line end to row 19, where the message goes. Row 18 is
    // passed over, not wiped, so its marks stay.
    EXPECT_EQ(console.screen().RowText(18), std::string(80, 'x'));
    EXPECT_EQ(Row(19, 1, 16), "Redo from start ");
    EXPECT_EQ(Row(20, 1, 20), "ANT? \"DIPOLE, 40M\"  ");
    EXPECT_EQ(console.screen().cursorRow(), 21);
}

TEST_F(Console, RefusedAnswerOnRowTwentyThreeScrollsTwoRows) {
    Mark(3, 't');
    Mark(25, 's');
    console.MoveCursor(23, 1);
    io.Type("1 A\r7\r");
    EXPECT_EQ(console.InputNumber("CHOICE", true), 7.0f);
    // The screen as the second answer is awaited.
    ASSERT_GE(io.atKeys.size(), 5u);
    // The fifth snapshot, after the four keys of "1 A" and Enter. It has to be read here because
    // the Enter that ends the second answer scrolls the window once more.
    const Screen& asked = io.atKeys[4];
    EXPECT_EQ(asked.RowText(1), std::string(80, 't'));
    // Enter moves to row 24, the line end before the message scrolls once and the one after it
    // scrolls again. The first prompt therefore goes from row 23 to 21 and the mark on row 3 to
    // row 1, with row 25 untouched.
    EXPECT_EQ(asked.RowText(21).substr(0, 13), "CHOICE? 1 A  ");
    EXPECT_EQ(asked.RowText(22), std::string(80, ' '));
    EXPECT_EQ(asked.RowText(23).substr(0, 16), "Redo from start ");
    EXPECT_EQ(asked.RowText(24), "CHOICE? " + std::string(72, ' '));
    EXPECT_EQ(asked.RowText(25), std::string(80, 's'));
    EXPECT_EQ(io.atKeys[4].cursorRow(), 24);
    EXPECT_EQ(io.atKeys[4].cursorColumn(), 9);
}

TEST_F(Console, OverflowStandsAboveRedoFromStart) {
    Mark(11, 'x');
    console.MoveCursor(10, 1);
    // 1E309 is beyond the range of a double, about 1.8E308, which adds the Overflow line. The
    // second answer is hexadecimal: 6 * 16 + 3 = 99.
    io.Type("1E309\r&H63\r");
    EXPECT_EQ(console.InputNumber("", true), 99.0f);
    EXPECT_EQ(Row(10, 1, 9), "? 1E309  ");
    EXPECT_EQ(console.screen().RowText(11), std::string(80, 'x'));
    // Overflow takes the row where the message would otherwise stand, pushing the message and the
    // new prompt down by one.
    EXPECT_EQ(Row(12, 1, 9), "Overflow ");
    EXPECT_EQ(Row(13, 1, 16), "Redo from start ");
    EXPECT_EQ(Row(14, 1, 8), "? &H63  ");
}

TEST_F(Console, EveryAttemptStartsEmptyInOverwriteMode) {
    console.MoveCursor(5, 1);
    // The comma has the first answer refused while insert mode is on. In the second, Z typed over
    // the X gives "ZY"; had insert mode carried over, it would be "ZXY".
    io.Type("A,B").Press(Key::Scan(scans::Ins)).Type("\rXY").Press(Key::Scan(scans::Home)).Type("Z\r");
    EXPECT_EQ(console.InputText("", false), "ZY");
}

TEST_F(Console, WaitForKeyReturnsOneOrTwoCharacters) {
    struct Case {
        std::vector<Key> keys;
        std::string result;
    };
    // A special key gives two characters, a zero and its scan code. Those strings need an explicit
    // length, since a bare literal would end at the zero. Break gives no character and is passed
    // over, while Ctrl+C is returned like any other key.
    const Case cases[] = {
        {{Key::Char('a')}, "a"},
        {{Key::Char(chars::CtrlC)}, "\x03"},
        {{Key::Char(chars::Enter)}, "\r"},
        {{Key::Scan(scans::F1)}, std::string("\0\x3B", 2)},
        {{Key::Scan(scans::Up)}, std::string("\0\x48", 2)},
        {{Key::Break(), Key::Break(), Key::Char('y')}, "y"},
    };
    for (const Case& c : cases) {
        WatchedIo keyboard;
        TextConsole quiet(keyboard);
        quiet.ClearScreen();
        // A copy taken before the wait, to show that waiting echoes nothing and does not move the
        // cursor.
        const Screen before = quiet.screen();
        for (const Key& key : c.keys) keyboard.Press(key);
        EXPECT_EQ(quiet.WaitForKey(), c.result);
        EXPECT_TRUE(keyboard.keys.empty());
        EXPECT_FALSE(quiet.screen().cursorVisible());
        EXPECT_EQ(quiet.screen().RowText(1), before.RowText(1));
        EXPECT_EQ(quiet.screen().cursorRow(), before.cursorRow());
    }
}

TEST_F(Console, WaitForKeyOnBreakAloneKeepsWaiting) {
    io.Press(Key::Break());
    // Running out of script is the proof that the call was still waiting: had Break counted as a
    // key, it would have returned.
    EXPECT_THROW(console.WaitForKey(), test::ScriptEnded);
}

TEST_F(Console, FatalStopReportsTheStepAndEndsAfterOneKey) {
    struct Case {
        int step;
        const char* message;
    };
    // The number after "1000:" is the step again, as four hexadecimal digits: 20 is 0014 and 1000
    // is 03E8.
    const Case cases[] = {
        {20, "File not found in line 20 of module QSLPRINT at address 1000:0014"},
        {1000, "Bad file mode in line 1000 of module QSLPRINT at address 1000:03E8"},
    };
    for (const Case& c : cases) {
        WatchedIo keyboard;
        TextConsole stopping(keyboard);
        stopping.ClearScreen();
        stopping.MoveCursor(10, 30);
        // Keys typed before the stop must not end it. They are thrown away by the discard, so only
        // the held key counts as read.
        keyboard.Type("typed ahead");
        const std::string errorText = c.step == 20 ? "File not found" : "Bad file mode";
        try {
            stopping.FatalStop(errorText, c.step);
            ADD_FAILURE() << "FatalStop returned";
        } catch (const ProgramStop& stop) {
            EXPECT_EQ(stop.status, 0);
            // The lines carried by the exception leave out the blank row that stands between the
            // two texts on the screen.
            EXPECT_EQ(stop.lines, (std::vector<std::string>{c.message, "Hit any key to return to system"}));
        }
        const Screen& screen = stopping.screen();
        // The stop began at row 10, column 30, so the report first makes a line end and starts on
        // row 11. The extra space compared at the end shows that nothing follows the message.
        EXPECT_EQ(screen.RowText(11).substr(0, std::string(c.message).size() + 1), std::string(c.message) + ' ');
        EXPECT_EQ(screen.RowText(12), std::string(80, ' '));
        EXPECT_EQ(screen.RowText(13).substr(0, 32), "Hit any key to return to system ");
        EXPECT_EQ(screen.cursorRow(), 14);
        EXPECT_EQ(screen.cursorColumn(), 1);
        EXPECT_FALSE(screen.cursorVisible());
        // The discard comes after a pause of 300 steps, not at once.
        EXPECT_EQ(keyboard.discardedAfterSteps, 300);
        EXPECT_EQ(keyboard.keysRead, 1);  // only the key after the discard
        EXPECT_TRUE(keyboard.keys.empty());
    }
}

TEST_F(Console, BreakWhileTypingWritesBreakAfterTheLine) {
    struct Case {
        const char* name;
        Key key;
        bool number;
    };
    const Case cases[] = {
        {"Ctrl+C at a text prompt", Key::Char(chars::CtrlC), false},
        {"Ctrl+Break at a text prompt", Key::Break(), false},
        {"Ctrl+C at a number prompt", Key::Char(chars::CtrlC), true},
    };
    for (const Case& c : cases) {
        WatchedIo keyboard;
        TextConsole stopping(keyboard);
        stopping.ClearScreen();
        stopping.MoveCursor(17, 1);
        // Home puts the cursor on the first letter before the break, so "*Break*" would overwrite
        // the answer if it were written at the cursor. The keys in "more" are left for the
        // discard.
        keyboard.Type("W1AW").Press(Key::Scan(scans::Home)).Press(c.key).Type("more");
        try {
            // The number prompt gets letters too: the break ends the input before the answer is
            // judged as a number, so there is no "Redo from start".
            if (c.number) {
                stopping.InputNumber("CALL", true);
            } else {
                stopping.InputText("CALL", true);
            }
            ADD_FAILURE() << c.name << ": returned";
        } catch (const ProgramStop& stop) {
            EXPECT_EQ(stop.status, 0) << c.name;
            // The carried line holds the typed text but not the prompt, which appears only on the
            // screen.
            EXPECT_EQ(stop.lines, (std::vector<std::string>{"W1AW*Break*", "Hit any key to return to system"}))
                << c.name;
        }
        const Screen& screen = stopping.screen();
        EXPECT_EQ(screen.RowText(17).substr(0, 18), "CALL? W1AW*Break* ") << c.name;
        // Directly below the broken line, without the blank row that FatalStop leaves.
        EXPECT_EQ(screen.RowText(18).substr(0, 32), "Hit any key to return to system ") << c.name;
        EXPECT_EQ(screen.cursorRow(), 19) << c.name;
        EXPECT_FALSE(screen.cursorVisible()) << c.name;
        EXPECT_EQ(keyboard.discardedAfterSteps, 300) << c.name;
        EXPECT_TRUE(keyboard.keys.empty()) << c.name;
    }
}

TEST_F(Console, PauseHandsTheStepsToTheIo) {
    console.Pause(2500);
    // The count reaches the io unchanged, and the scripted one records it, so the test can check a
    // long pause by its number.
    EXPECT_EQ(io.pausedSteps, 2500);
}

}  // namespace
}  // namespace qsl
