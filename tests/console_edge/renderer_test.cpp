#include "console/renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "console/color.h"
#include "e2e/harness.h"

namespace qsl {
namespace {

using e2e::EmulatedScreen;

// Every cell and the cursor of `terminal` show `screen`.
void ExpectShows(const EmulatedScreen& terminal, const Screen& screen) {
    int mismatches = 0;
    for (int row = 1; row <= kRows && mismatches < 5; ++row) {
        for (int column = 1; column <= kColumns && mismatches < 5; ++column) {
            const Cell cell = screen.At(row, column);
            const std::uint8_t expectedByte = cell.ch == 0 ? ' ' : cell.ch;
            // A blank's foreground and blink cannot be seen: the renderer may pick any.
            const bool blank = terminal.Char(row, column) == U' ' || terminal.Char(row, column) == U'\u00A0';
            const bool same = terminal.Byte(row, column) == expectedByte &&
                              (blank || terminal.Foreground(row, column) == (cell.attr & 0x0F)) &&
                              terminal.Background(row, column) == ((cell.attr >> 4) & 0x07) &&
                              (blank || terminal.Blink(row, column) == ((cell.attr & 0x80) != 0));
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "cell " << row << "," << column << " char " << static_cast<int>(cell.ch)
                              << " attr " << static_cast<int>(cell.attr);
            }
        }
    }
    const e2e::CursorState cursor = terminal.cursor();
    EXPECT_EQ(cursor.visible, screen.cursorVisible());
    if (screen.cursorVisible()) {
        EXPECT_EQ(cursor.row, screen.cursorRow());
        EXPECT_EQ(cursor.column, std::min(screen.cursorColumn(), kColumns));
        EXPECT_EQ(cursor.shape, screen.cursorShape() == CursorShape::Underline ? e2e::CursorShape::Underline
                                                                               : e2e::CursorShape::Block);
    }
}

// The terminal state the program sets up: alternate screen, autowrap off.
void Prepare(EmulatedScreen& terminal) { terminal.Write("\x1b[?1049h\x1b[?7l\x1b[?25l"); }

TEST(Renderer, SuccessiveFramesKeepTheTerminalInStep) {
    std::mt19937 random(437);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    EmulatedScreen terminal(kRows, kColumns);
    Prepare(terminal);
    TerminalFrame shown;
    Screen screen;
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        // Whole new pictures now and then, otherwise a few edits.
        const int edits = frame % 10 == 0 ? kRows * kColumns : pick(1, 40);
        for (int i = 0; i < edits; ++i) {
            Cell& cell = edits == kRows * kColumns ? screen.At(i / kColumns + 1, i % kColumns + 1)
                                                   : screen.At(pick(1, kRows), pick(1, kColumns));
            cell = Cell{static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255))};
        }
        switch (pick(0, 3)) {
            case 0: screen.HideCursor(); break;
            case 1: screen.ShowCursor(CursorShape::Underline); break;
            default: screen.ShowCursor(CursorShape::Block); break;
        }
        screen.MoveCursor(pick(1, kRows), pick(1, kColumns));
        if (frame % 7 == 3) {
            screen.MoveCursor(pick(1, kRows), 71);
            screen.Put("0123456789");   // the past-the-last-column state
        }
        if (frame == 30) shown.Forget();   // a redraw after a resize
        terminal.Write(Render(shown, screen));
        ExpectShows(terminal, screen);
    }
}

// A picture drawn on a frame the renderer knows nothing of: the terminal is
// cleared to black first, so a larger one shows nothing beside the screen.
TEST(Renderer, UnknownFrameIsClearedAndDrawnWhole) {
    EmulatedScreen terminal(30, 100);
    Prepare(terminal);
    terminal.Write("\x1b[44mleft over\x1b[2J");
    Screen screen;
    screen.At(25, 80) = Cell{'Z', 0x4F};
    TerminalFrame shown;
    const std::string bytes = Render(shown, screen);
    EXPECT_EQ(bytes.rfind("\x1b[0;37;40m\x1b[2J", 0), 0u);
    terminal.Write(bytes);
    ExpectShows(terminal, screen);
    EXPECT_EQ(terminal.Background(28, 90), 0);
    EXPECT_EQ(terminal.Background(10, 81), 0);
    EXPECT_EQ(Render(shown, screen), "");
}

// Small changes cost few bytes: no cursor move where the cursor already
// stands, colours only when they change.
TEST(Renderer, ChangesSendTheFewestBytes) {
    struct Case {
        const char* name;
        void (*change)(Screen&);
        std::string_view bytes;
    };
    const Case cases[] = {
        {"nothing", [](Screen&) {}, ""},
        {"one cell, same colour", [](Screen& s) { s.At(5, 10) = Cell{'X', 0x07}; }, "\x1b[5;10HX"},
        {"colour change", [](Screen& s) { s.At(5, 10) = Cell{'X', 0x1E}; }, "\x1b[5;10H\x1b[93;44mX"},
        {"blink on", [](Screen& s) { s.At(1, 1) = Cell{'X', 0x8C}; }, "\x1b[H\x1b[5;91mX"},
        {"row start", [](Screen& s) { s.At(7, 1) = Cell{0xB2, 0x07}; }, "\x1b[7H\xe2\x96\x93"},
        {"two cells with a gap", [](Screen& s) { s.At(3, 3) = Cell{'a', 0x07}; s.At(3, 5) = Cell{'b', 0x07}; },
         "\x1b[3;3Ha b"},
        {"next row", [](Screen& s) { s.At(3, 80) = Cell{'a', 0x07}; s.At(4, 1) = Cell{'b', 0x07}; },
         "\x1b[22Aa\n\rb"},
        {"cursor shown", [](Screen& s) { s.MoveCursor(17, 7); s.ShowCursor(CursorShape::Underline); },
         "\x1b[17;7H\x1b[4 q\x1b[?25h"},
        {"beeps", [](Screen& s) { s.Beep(); s.Beep(); }, "\a\a"},
    };
    for (const Case& c : cases) {
        Screen screen;
        TerminalFrame shown;
        Render(shown, screen);
        c.change(screen);
        EXPECT_EQ(Render(shown, screen, screen.TakeBeeps()), c.bytes) << c.name;
    }
}

TEST(Renderer, EchoedCharactersCostOneByteEach) {
    Screen screen;
    TerminalFrame shown;
    screen.SetColor(kLightGreen, kBlack);
    screen.MoveCursor(17, 75);
    screen.ShowCursor(CursorShape::Underline);
    Render(shown, screen);
    for (char c : std::string_view("ABCDEF")) {
        screen.Put(std::string(1, c));
        EXPECT_EQ(Render(shown, screen), std::string("\x1b[92m").substr(0, c == 'A' ? 5 : 0) + c);
    }
    EXPECT_EQ(screen.cursorColumn(), 81);   // shown on column 80, where the cursor already is
    screen.ShowCursor(CursorShape::Block);
    EXPECT_EQ(Render(shown, screen), "\x1b[2 q");
    screen.HideCursor();
    EXPECT_EQ(Render(shown, screen), "\x1b[?25l");
}

}  // namespace
}  // namespace qsl
