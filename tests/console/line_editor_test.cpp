// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "text/color.h"

namespace qsl {
namespace {

// One step of a key script: plain characters, or one key.
struct Step {
    // Not explicit, so that a string literal can stand directly in a key script.
    Step(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) keys.push_back(Key::Char(static_cast<std::uint8_t>(*c)));
    }
    // For texts built at run time, such as 255 repeated letters. The cast keeps bytes above 127
    // from turning negative where char is signed.
    Step(std::string text) {
        for (char c : text) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
    }
    Step(Key key) : keys{key} {}
    std::vector<Key> keys;
};

// Flattens the steps into single keys in the order written, so {"AB", kLeft} becomes three keys.
std::vector<Key> Keys(std::initializer_list<Step> steps) {
    std::vector<Key> keys;
    for (const Step& step : steps) keys.insert(keys.end(), step.keys.begin(), step.keys.end());
    return keys;
}

// Keeps the low five bits, which is how a terminal codes Ctrl with a letter: 'H' is 0x48 and gives
// 8, the backspace code, and 'M' gives 13, the code for Enter.
Key Ctrl(char letter) { return Key::Char(static_cast<std::uint8_t>(letter & 0x1F)); }
const Key kLeft = Key::Scan(scans::Left);
const Key kRight = Key::Scan(scans::Right);
const Key kHome = Key::Scan(scans::Home);
const Key kEnd = Key::Scan(scans::End);
const Key kIns = Key::Scan(scans::Ins);
const Key kDel = Key::Scan(scans::Del);
const Key kBackspace = Key::Char(chars::Backspace);
const Key kTab = Key::Char(chars::Tab);
const Key kEsc = Key::Char(chars::Esc);

// An editor on a cleared screen whose line starts at (row, column).
struct Editing {
    // The order matters: the editor takes the cursor position it finds as the start of its line,
    // so the screen must be cleared and the cursor placed before the editor is built. That is also
    // why the editor is an optional. PlaceCursor is used because some tests start past the last
    // column, which MoveCursor refuses.
    Editing(int row, int column) {
        screen.Clear();
        screen.PlaceCursor(row, column);
        editor.emplace(screen);
    }
    // Returns the outcome of the last key only. An earlier Done or Break in the same script would
    // be overwritten, so tests of those outcomes feed the ending key by itself.
    LineEditor::Outcome Feed(const std::vector<Key>& keys) {
        LineEditor::Outcome outcome = LineEditor::Outcome::Editing;
        for (const Key& key : keys) outcome = editor->Feed(key);
        return outcome;
    }
    // Declared before the editor, so it outlives the editor that draws on it.
    Screen screen;
    std::optional<LineEditor> editor;
};

// One key script with the state it must leave: the held line, the cursor's index in that line
// counted from 0, insert mode, and the number of beeps.
struct KeyCase {
    const char* name;
    std::vector<Key> keys;
    std::string line;
    std::size_t position;
    bool insert;
    int beeps;
};

class EditorKeys : public ::testing::TestWithParam<KeyCase> {};

// The line starts in column 10 rather than 1, so a mix-up between a position in the line and a
// column on the screen shows up. Tab stops, for instance, must count from the start of the line.
TEST_P(EditorKeys, LineCursorModeAndBeeps) {
    const KeyCase& c = GetParam();
    Editing editing(5, 10);
    EXPECT_EQ(editing.Feed(c.keys), LineEditor::Outcome::Editing);
    EXPECT_EQ(editing.editor->line(), c.line);
    EXPECT_EQ(editing.editor->position(), c.position);
    EXPECT_EQ(editing.editor->insertMode(), c.insert);
    EXPECT_EQ(editing.screen.TakeBeeps(), c.beeps);
    // The echo always shows the line as held, followed by blanks.
    EXPECT_EQ(editing.screen.RowText(5).substr(9, c.line.size() + 2), c.line + "  ");
}

// Control codes that are bound to no editing key, so the editor stores them as characters. There
// are eleven, which is the position expected in the row that types them.
const std::string kTakenControls = {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26};

// Tab goes to the next multiple of 8: "AB" and Tab lead to position 8, and "C" then makes it 9. In
// overwrite mode it blanks what it passes, so from position 1 of "ABCDEFGHIJ" positions 1 to 7
// become blanks and "IJ" stays. Cursor moves switch insert mode off, while deleting keeps it on.
// Googletest uses the case names in the test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    LineEditor, EditorKeys,
    ::testing::Values(
        KeyCase{"OverwriteReplaces", Keys({"ABC", kHome, "X"}), "XBC", 1, false, 0},
        KeyCase{"OverwriteExtendsAtTheEnd", Keys({"ABC", kLeft, "XYZ"}), "ABXYZ", 5, false, 0},
        KeyCase{"InsInserts", Keys({"ABC", kHome, kIns, "XY"}), "XYABC", 2, true, 0},
        KeyCase{"CtrlRInserts", Keys({"ABC", kLeft, Ctrl('R'), "X"}), "ABXC", 3, true, 0},
        KeyCase{"InsTwiceOverwritesAgain", Keys({"ABC", kHome, kIns, kIns, "X"}), "XBC", 1, false, 0},
        KeyCase{"BackspaceDeletesLeft", Keys({"ABC", kLeft, kBackspace}), "AC", 1, false, 0},
        KeyCase{"BackspaceAtStartDeletesUnderCursor", Keys({"ABC", kHome, kBackspace}), "BC", 0, false, 0},
        KeyCase{"BackspaceOnEmptyLine", Keys({kBackspace}), "", 0, false, 0},
        KeyCase{"CtrlHIsBackspace", Keys({"ABC", Ctrl('H')}), "AB", 2, false, 0},
        KeyCase{"DelDeletesUnderCursor", Keys({"ABC", kHome, kDel}), "BC", 0, false, 0},
        KeyCase{"DelAtEndDoesNothing", Keys({"ABC", kDel}), "ABC", 3, false, 0},
        KeyCase{"EscErasesAndLeavesInsert", Keys({"ABC", kIns, kEsc}), "", 0, false, 0},
        KeyCase{"CtrlUErases", Keys({"ABC", kLeft, Ctrl('U'), "Z"}), "Z", 1, false, 0},
        KeyCase{"LeftStopsAtStart", Keys({"AB", kLeft, kLeft, kLeft}), "AB", 0, false, 0},
        KeyCase{"RightMovesInside", Keys({"ABC", kHome, kRight}), "ABC", 1, false, 0},
        KeyCase{"RightAtEndAppendsBlank", Keys({"AB", kRight, kRight, "C"}), "AB  C", 5, false, 0},
        KeyCase{"CtrlBracketIsLeft", Keys({"ABC", Key::Char(29)}), "ABC", 2, false, 0},
        KeyCase{"CtrlBackslashIsRight", Keys({"AB", Key::Char(28)}), "AB ", 3, false, 0},
        KeyCase{"MovesLeaveInsert", Keys({"ABC", kIns, kLeft, "X"}), "ABX", 3, false, 0},
        KeyCase{"EditsKeepInsert", Keys({"ABC", kLeft, kIns, kDel, kBackspace, "X"}), "AX", 2, true, 0},
        KeyCase{"HomeAndEnd", Keys({"ABC", kHome, "X", kEnd, "Y"}), "XBCY", 4, false, 0},
        KeyCase{"CtrlKAndCtrlN", Keys({"ABC", Ctrl('K'), "X", Ctrl('N'), "Y"}), "XBCY", 4, false, 0},
        KeyCase{"CtrlEndErasesToEnd", Keys({"ABCDEF", kHome, kRight, kRight, kIns, Key::Scan(scans::CtrlEnd)}), "AB", 2,
                false, 0},
        KeyCase{"CtrlEErasesToEnd", Keys({"ABCDEF", kLeft, kLeft, Ctrl('E')}), "ABCD", 4, false, 0},
        KeyCase{"TabToNextStop", Keys({"AB", kTab, "C"}), "AB      C", 9, false, 0},
        KeyCase{"TabOnAStopGoesToTheNext", Keys({"ABCDEFGH", Ctrl('I')}), "ABCDEFGH        ", 16, false, 0},
        KeyCase{"TabOverwritesWithBlanks", Keys({"ABCDEFGHIJ", kHome, kRight, kTab}), "A       IJ", 8, false, 0},
        KeyCase{"TabInsertsInInsertMode", Keys({"AB", kHome, kIns, kTab}), "        AB", 8, true, 0},
        KeyCase{"ControlCodesAreCharacters", Keys({kTakenControls}), kTakenControls, 11, false, 0},
        KeyCase{"TheDelCodeBeeps", Keys({"AB", Key::Char(127)}), "AB", 2, false, 1},
        KeyCase{"CtrlJIsSilent", Keys({"A", Key::Char(chars::CtrlJ)}), "A", 1, false, 0},
        KeyCase{"FunctionKeysAreIgnored", Keys({"A", Key::Scan(scans::F1), Key::Scan(scans::F10)}), "A", 1, false, 0},
        KeyCase{"OtherKeysBeep",
                Keys({"AB", kLeft, kIns, Key::Scan(scans::Up), Key::Scan(scans::Down), Key::Scan(scans::PgUp),
                      Key::Scan(scans::PgDn), Key::Scan(scans::AltA), Key::Scan(scans::ShiftF1),
                      Key::Scan(scans::CtrlHome), Key::Scan(0), Ctrl('T'), Ctrl('G'), Key::Char(31)}),
                "AB", 1, true, 11}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Texts from files are held to the same bytes before they reach a label;
// the editor and that rule must not drift apart.
TEST(LineEditor, TakesAsCharactersExactlyTheBytesATypedLineCanHold) {
    for (int byte = 1; byte < 256; ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        // A fresh editor for each byte, so that one ending or erasing the line cannot affect the
        // next.
        Editing editing(5, 10);
        editing.Feed({Key::Char(code)});
        // Compares two yes-or-no answers: whether the line now holds exactly this byte, and
        // whether the shared rule allows it. Tab, for example, leaves blanks instead of its own
        // code, so the rule must say no to it.
        EXPECT_EQ(editing.editor->line() == std::string(1, static_cast<char>(code)), chars::CanBeTyped(code))
            << "byte " << byte;
    }
}

TEST(LineEditor, WordMovesStopAtWordStarts) {
    struct Case {
        std::vector<Key> keys;
        std::size_t position;
    };
    const Key wordLeft = Key::Scan(scans::CtrlLeft);
    const Key wordRight = Key::Scan(scans::CtrlRight);
    //                             0         1
    //                             01234567890123
    const char* const line = "CQ DX, DE W1AW";
    // From the end at 14, moves to the left stop at 10, 7, 3 and 0, and a fifth stays at 0. The
    // comma and the blank both separate words, so a move to the right from 3 lands on 7. With no
    // further word to the right, the cursor goes to the end of the line.
    const Case cases[] = {
        {Keys({wordLeft}), 10},
        {Keys({wordLeft, wordLeft}), 7},
        {Keys({wordLeft, wordLeft, wordLeft, wordLeft, wordLeft}), 0},
        {Keys({kHome, wordRight}), 3},
        {Keys({kHome, wordRight, wordRight}), 7},
        {Keys({kHome, wordRight, wordRight, wordRight, wordRight}), 14},
        {Keys({kLeft, kLeft, wordLeft}), 10},
        {Keys({kHome, kRight, Ctrl('F')}), 3},
        {Keys({Ctrl('B'), Ctrl('B')}), 7},
        {Keys({kIns, wordLeft}), 10},
    };
    for (const Case& c : cases) {
        Editing editing(5, 1);
        editing.Feed(Keys({line}));
        editing.Feed(c.keys);
        EXPECT_EQ(editing.editor->position(), c.position);
        // Matters most for the row that presses Ins first: a word move must end insert mode like
        // the other cursor moves.
        EXPECT_FALSE(editing.editor->insertMode());
        EXPECT_EQ(editing.editor->line(), line);
    }
}

TEST(LineEditor, HoldsAtMostTwoHundredFiftyFiveCharacters) {
    struct Case {
        const char* name;
        std::vector<Key> extra;
        std::string tail;
        int beeps;
    };
    // Each row acts on a line that is already full. The three that would lengthen it are refused
    // with a beep, while overwriting the last character needs no room and stays silent.
    const Case cases[] = {
        {"typed", Keys({"Z"}), "AA", 1},
        {"right at the end", Keys({kRight}), "AA", 1},
        {"inserted", Keys({kHome, kIns, "Z"}), "AA", 1},
        {"overwritten", Keys({kLeft, "Z"}), "AZ", 0},
    };
    for (const Case& c : cases) {
        Editing editing(5, 1);
        editing.Feed(Keys({std::string(255, 'A')}));
        // Reaching 255 characters is still silent; the beep belongs to the attempt to go beyond.
        EXPECT_EQ(editing.screen.TakeBeeps(), 0);
        editing.Feed(c.extra);
        EXPECT_EQ(editing.editor->line().size(), 255u) << c.name;
        EXPECT_EQ(editing.editor->line().substr(253), c.tail) << c.name;
        EXPECT_EQ(editing.screen.TakeBeeps(), c.beeps) << c.name;
    }
}

// From 250 the next stop is 256, which needs six blanks, but only five fit below 255. Those five
// are kept, and the beep sounds once, not for each blank that is missing.
TEST(LineEditor, TabStopsAtTheLimitWithOneBeep) {
    Editing editing(5, 1);
    editing.Feed(Keys({std::string(250, 'A'), kTab}));
    EXPECT_EQ(editing.editor->line(), std::string(250, 'A') + "     ");
    EXPECT_EQ(editing.screen.TakeBeeps(), 1);
}

TEST(LineEditor, EnterAndBreakEndTheEditing) {
    struct Case {
        const char* name;
        Key key;
        LineEditor::Outcome outcome;
        std::size_t position;
    };
    const Case cases[] = {
        {"Enter", Key::Char(chars::Enter), LineEditor::Outcome::Done, 1},
        {"Ctrl+M", Ctrl('M'), LineEditor::Outcome::Done, 1},
        {"Ctrl+C", Key::Char(chars::CtrlC), LineEditor::Outcome::Break, 3},
        {"Ctrl+Break", Key::Break(), LineEditor::Outcome::Break, 3},
    };
    for (const Case& c : cases) {
        Editing editing(5, 1);
        // Leaves the cursor inside the line, at position 1, so that the two endings can be told
        // apart: Enter leaves the cursor there, while a break moves it to the end at 3. The text
        // is kept in both cases.
        editing.Feed(Keys({"ABC", kHome, kIns, kRight}));
        EXPECT_EQ(editing.editor->Feed(c.key), c.outcome) << c.name;
        EXPECT_EQ(editing.editor->line(), "ABC") << c.name;
        EXPECT_EQ(editing.editor->position(), c.position) << c.name;
        // The line starts in column 1, so the screen column is the position plus one.
        EXPECT_EQ(editing.screen.cursorColumn(), 1 + static_cast<int>(c.position)) << c.name;
    }
}

TEST(LineEditor, EchoesInTheCurrentAttributeWithTheCursorShapeOfTheMode) {
    Screen screen;
    screen.Clear();
    screen.SetColor(kYellow, kBlack);
    // The editor is built without Editing here, because the colour has to be set on the screen
    // before the line begins.
    screen.MoveCursor(7, 20);
    LineEditor editor(screen);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorShape(), CursorShape::Underline);
    for (char c : std::string("W1AW")) editor.Feed(Key::Char(static_cast<std::uint8_t>(c)));
    EXPECT_EQ(screen.RowText(7).substr(19, 5), "W1AW ");
    // Column 23 holds the last letter of the four typed from column 20.
    EXPECT_EQ(screen.At(7, 23).attr, Attribute(kYellow, kBlack));
    EXPECT_EQ(screen.cursorColumn(), 24);

    editor.Feed(kLeft);
    editor.Feed(kIns);
    EXPECT_EQ(screen.cursorShape(), CursorShape::Block);
    EXPECT_EQ(screen.cursorColumn(), 23);
    // Moving the cursor ends insert mode, so the shape has to return to the underline without
    // another Ins.
    editor.Feed(kLeft);
    EXPECT_EQ(screen.cursorShape(), CursorShape::Underline);
    EXPECT_EQ(screen.cursorRow(), 7);
    EXPECT_EQ(screen.cursorColumn(), 22);
}

TEST(LineEditor, ShorterLineLeavesBlanksNotTrails) {
    Editing editing(5, 10);
    editing.screen.At(5, 16).ch = '|';  // just past the longest line: never touched
    editing.Feed(Keys({"ABCDEF", kHome, kDel, kDel}));
    // The line shrank from six characters to four, so columns 14 and 15 must be blanked, while the
    // mark in column 16 stays. Redrawing may clear as far as the longest line reached, but no
    // further.
    EXPECT_EQ(editing.screen.RowText(5).substr(9, 7), "CDEF  |");
    editing.Feed(Keys({kEsc}));
    EXPECT_EQ(editing.screen.RowText(5).substr(9, 7), "      |");
    EXPECT_EQ(editing.screen.cursorColumn(), 10);
}

TEST(LineEditor, LongLineContinuesOnTheNextRow) {
    Editing editing(5, 75);
    // Columns 75 to 80 take the first six letters, and the other four go to the start of row 6,
    // with the cursor after them in column 5.
    editing.Feed(Keys({"ABCDEFGHIJ"}));
    EXPECT_EQ(editing.screen.RowText(5).substr(74), "ABCDEF");
    EXPECT_EQ(editing.screen.RowText(6).substr(0, 5), "GHIJ ");
    EXPECT_EQ(editing.screen.cursorRow(), 6);
    EXPECT_EQ(editing.screen.cursorColumn(), 5);
    // Deleting at the start pulls the second row back along.
    editing.Feed(Keys({kHome, kDel, kDel, kDel, kDel, kDel}));
    EXPECT_EQ(editing.screen.RowText(5).substr(74), "FGHIJ ");
    EXPECT_EQ(editing.screen.RowText(6).substr(0, 4), "    ");
    EXPECT_EQ(editing.screen.cursorRow(), 5);
    EXPECT_EQ(editing.screen.cursorColumn(), 75);
}

// Filling column 80 does not wrap at once. Ten letters from column 71 end exactly there, and the
// cursor waits on row 5 in the position past the last column. Only the next character, K, moves to
// row 6.
TEST(LineEditor, CharacterInColumnEightyLeavesTheCursorPastTheLastColumn) {
    Editing editing(5, 71);
    editing.Feed(Keys({"ABCDEFGHIJ"}));
    EXPECT_EQ(editing.screen.RowText(5).substr(70), "ABCDEFGHIJ");
    EXPECT_EQ(editing.screen.RowText(6), std::string(80, ' '));
    EXPECT_EQ(editing.screen.cursorRow(), 5);
    EXPECT_EQ(editing.screen.cursorColumn(), kPastLastColumn);
    editing.Feed(Keys({"K"}));
    EXPECT_EQ(editing.screen.At(6, 1).ch, 'K');
    EXPECT_EQ(editing.screen.cursorRow(), 6);
    EXPECT_EQ(editing.screen.cursorColumn(), 2);
}

// The wrap still pending at the start is resolved when the first character is written. The start
// of the line must then count as row 6, column 1, or Home would return to a cell that holds
// nothing of the line.
TEST(LineEditor, LineStartingPastTheLastColumnBeginsOnTheNextRow) {
    Editing editing(5, kPastLastColumn);
    EXPECT_EQ(editing.screen.cursorColumn(), kPastLastColumn);
    editing.Feed(Keys({"AB"}));
    EXPECT_EQ(editing.screen.RowText(6).substr(0, 3), "AB ");
    editing.Feed(Keys({kHome}));
    EXPECT_EQ(editing.screen.cursorRow(), 6);
    EXPECT_EQ(editing.screen.cursorColumn(), 1);
}

TEST(LineEditor, LongLineAtTheBottomScrollsTheWindowAndIsFollowed) {
    struct Case {
        int row;
        int scrolledRow;
    };  // the line's first row, and where it ends up
    // Eleven of the twenty letters fit in columns 70 to 80 and nine need another row. From row 24
    // the window of rows 1 to 24 scrolls up, taking the start of the line to row 23. Row 25 lies
    // outside the window, so a line begun there keeps its first row and continues on row 24.
    for (const Case& c : {Case{24, 23}, Case{25, 25}}) {
        Editing editing(c.row, 70);
        editing.screen.At(1, 1).ch = 'T';
        editing.screen.At(25, 1).ch = 'S';
        editing.Feed(Keys({"ABCDEFGHIJKLMNOPQRST"}));
        EXPECT_EQ(editing.screen.RowText(c.scrolledRow).substr(69), "ABCDEFGHIJK") << c.row;
        EXPECT_EQ(editing.screen.RowText(24).substr(0, 10), "LMNOPQRST ") << c.row;
        EXPECT_EQ(editing.screen.At(1, 1).ch, ' ') << c.row;  // scrolled away
        if (c.row == 24) {
            EXPECT_EQ(editing.screen.At(25, 1).ch, 'S');
        }
        // Editing after the scroll draws where the line now stands.
        editing.Feed(Keys({kHome, kDel}));
        EXPECT_EQ(editing.screen.RowText(c.scrolledRow).substr(69), "BCDEFGHIJKL") << c.row;
        EXPECT_EQ(editing.screen.RowText(24).substr(0, 10), "MNOPQRST  ") << c.row;
        EXPECT_EQ(editing.screen.cursorRow(), c.scrolledRow) << c.row;
        EXPECT_EQ(editing.screen.cursorColumn(), 70) << c.row;
        // The redraw after Home and Del must reuse the rows already gained and not scroll a second
        // time.
        EXPECT_EQ(editing.screen.scrollCount(), 1) << c.row;
    }
}

TEST(LineEditor, FullLineFromMidScreenSpansFourRows) {
    Editing editing(10, 1);
    editing.Feed(Keys({std::string(255, 'A')}));
    // 255 characters are three full rows of 80 and 15 more, so the line ends on row 13. Erasing
    // has to blank all four rows, not just the one with the cursor.
    EXPECT_EQ(editing.screen.RowText(13), std::string(15, 'A') + std::string(65, ' '));
    editing.Feed(Keys({kEsc}));
    for (int row = 10; row <= 13; ++row) EXPECT_EQ(editing.screen.RowText(row), std::string(80, ' ')) << row;
}

}  // namespace
}  // namespace qsl
