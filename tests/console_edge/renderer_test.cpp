// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "support/pty/emulated_screen.h"
#include "text/color.h"

namespace qsl {
namespace {

using pty::EmulatedScreen;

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
                ADD_FAILURE() << "cell " << row << "," << column << " char " << static_cast<int>(cell.ch) << " attr "
                              << static_cast<int>(cell.attr);
            }
        }
    }
    const pty::CursorState cursor = terminal.cursor();
    EXPECT_EQ(cursor.visible, screen.cursorVisible());
    if (screen.cursorVisible()) {
        EXPECT_EQ(cursor.row, screen.cursorRow());
        EXPECT_EQ(cursor.column, std::min(screen.cursorColumn(), kColumns));
        EXPECT_EQ(cursor.shape, screen.cursorShape() == CursorShape::Underline ? pty::CursorShape::Underline
                                                                               : pty::CursorShape::Block);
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
            screen.Put("0123456789");  // the past-the-last-column state
        }
        if (frame == 30) shown.Forget();  // a redraw after a resize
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
    EXPECT_EQ(terminal.Background(28, 90), kBlack);
    EXPECT_EQ(terminal.Background(10, 81), kBlack);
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
        {"one cell, same colour",
         [](Screen& s) {
             s.At(5, 10) = Cell{'X', 0x07};
         },
         "\x1b[5;10HX"},
        {"colour change",
         [](Screen& s) {
             s.At(5, 10) = Cell{'X', 0x1E};
         },
         "\x1b[5;10H\x1b[93;44mX"},
        {"blink on",
         [](Screen& s) {
             s.At(1, 1) = Cell{'X', 0x8C};
         },
         "\x1b[H\x1b[5;91mX"},
        {"row start",
         [](Screen& s) {
             s.At(7, 1) = Cell{0xB2, 0x07};
         },
         "\x1b[7H\xe2\x96\x93"},
        {"two cells with a gap",
         [](Screen& s) {
             s.At(3, 3) = Cell{'a', 0x07};
             s.At(3, 5) = Cell{'b', 0x07};
         },
         "\x1b[3;3Ha b"},
        // After column 80 only the row is known (a wider terminal moves on to
        // column 81): a line feed and a carriage return still land right.
        {"next row",
         [](Screen& s) {
             s.At(3, 80) = Cell{'a', 0x07};
             s.At(4, 1) = Cell{'b', 0x07};
         },
         "\x1b[3;80Ha\n\rb"},
        {"cursor shown",
         [](Screen& s) {
             s.MoveCursor(17, 7);
             s.ShowCursor(CursorShape::Underline);
         },
         "\x1b[17;7H\x1b[4 q\x1b[?25h"},
        {"beeps",
         [](Screen& s) {
             s.Beep();
             s.Beep();
         },
         "\a\a"},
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
    for (char c : std::string_view("ABCDE")) {
        screen.Put(std::string(1, c));
        EXPECT_EQ(Render(shown, screen), std::string("\x1b[92m").substr(0, c == 'A' ? 5 : 0) + c);
    }
    // The character in column 80 leaves the cursor on 80 or, in a wider
    // terminal, on 81: it is put back on column 80 by number.
    screen.Put("F");
    EXPECT_EQ(Render(shown, screen), "F\x1b[80G");
    EXPECT_EQ(screen.cursorColumn(), 81);
    screen.ShowCursor(CursorShape::Block);
    EXPECT_EQ(Render(shown, screen), "\x1b[2 q");
    screen.HideCursor();
    EXPECT_EQ(Render(shown, screen), "\x1b[?25l");
}

// Nothing shows outside the top-left 80 x 25 of a larger terminal.
void ExpectNothingBeside(const EmulatedScreen& terminal) {
    int mismatches = 0;
    for (int row = 1; row <= terminal.rows() && mismatches < 5; ++row) {
        for (int column = 1; column <= terminal.columns() && mismatches < 5; ++column) {
            if (row <= kRows && column <= kColumns) continue;
            const int background = terminal.Background(row, column);
            if (terminal.Char(row, column) != U' ' || (background != 0 && background != -1)) {
                ++mismatches;
                ADD_FAILURE() << "outside the screen, cell " << row << "," << column << " shows something";
            }
        }
    }
}

// Random runs of what the program does to its screen (text in colours,
// line ends that scroll the text window, clears, wiped rows, the echo of
// typed characters up to the past-the-last-column state, resizes of the
// terminal) always leave the emulator showing the model's cells, whatever
// the terminal's size and whichever of REP and SU it has.
TEST(Renderer, EveryRunOfScreenOperationsShowsTheModelAtEverySize) {
    const std::pair<int, int> sizes[] = {{25, 80}, {26, 81}, {30, 100}, {40, 120}, {60, 200}};
    const TerminalTraits traitSets[] = {{false, false}, {true, true}, {true, false}};
    std::mt19937 random(1103);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (const TerminalTraits traits : traitSets) {
        for (const auto& [rows, columns] : sizes) {
            SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + (traits.repeat ? " REP" : "") +
                         (traits.scrollUp ? " SU" : ""));
            EmulatedScreen terminal(rows, columns);
            Prepare(terminal);
            TerminalFrame shown;
            shown.traits = traits;
            Screen screen;
            for (int frame = 0; frame < 80 && !testing::Test::HasFailure(); ++frame) {
                SCOPED_TRACE(frame);
                for (int step = pick(1, 6); step > 0; --step) {
                    switch (pick(0, 9)) {
                        case 0: screen.SetColor(pick(0, 31), pick(0, 7)); break;
                        case 1: {
                            // Text with runs: frames, shades, spaces.
                            const std::uint8_t glyphs[] = {' ', 0xC4, 0xCD, kShadeChar, 'A', 0x00, 0xFF};
                            screen.WriteText(std::string(static_cast<std::size_t>(pick(1, 90)),
                                                         static_cast<char>(glyphs[pick(0, 6)])));
                            break;
                        }
                        case 2: screen.WriteLine("Redo from start"); break;
                        case 3:
                            screen.MoveCursor(pick(22, 24), 1);
                            for (int n = pick(1, 3); n > 0; --n) screen.LineEnd();
                            break;
                        case 4:
                            if (pick(0, 3) == 0) screen.Clear();
                            break;
                        case 5: screen.ClearRow(pick(1, kRows)); break;
                        case 6: screen.MoveCursor(pick(1, kRows), pick(1, kColumns)); break;
                        case 7:
                            screen.MoveCursor(pick(1, kRows), pick(70, kColumns));
                            for (int n = pick(1, 12); n > 0 && screen.cursorColumn() <= kColumns; --n)
                                screen.Put(std::string(1, static_cast<char>(pick('A', 'Z'))));
                            break;
                        case 8:
                            screen.At(pick(1, kRows), pick(1, kColumns)) =
                                Cell{static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255))};
                            break;
                        default:
                            if (pick(0, 1) == 0)
                                screen.ShowCursor(pick(0, 1) == 0 ? CursorShape::Block : CursorShape::Underline);
                            else screen.HideCursor();
                    }
                }
                if (pick(0, 29) == 0) {
                    // A resize: the terminal forgets the frame, as after SIGWINCH.
                    const auto& [newRows, newColumns] = sizes[static_cast<std::size_t>(pick(0, 4))];
                    terminal.Resize(newRows, newColumns);
                    shown.Forget();
                }
                terminal.Write(Render(shown, screen, screen.TakeBeeps()));
                ExpectShows(terminal, screen);
                ExpectNothingBeside(terminal);
            }
        }
    }
}

// Runs go out as one sequence where that is shorter: a repeated character
// as REP (where the terminal has it), blanks in colour as ECH, blanks in
// black up to column 80 as EL; and the emulator shows the right cells.
TEST(Renderer, RunsTakeTheShortestSequence) {
    struct Case {
        const char* name;
        bool repeat;
        void (*change)(Screen&);
        std::string_view expected;  // a piece of the bytes
        std::string_view absent;    // and one that must not be in them
    };
    const Case cases[] = {
        {"frame line, REP", true,
         [](Screen& s) {
             for (int c = 2; c <= 79; ++c) s.At(3, c) = Cell{0xCD, 0x1F};
         },
         "\xe2\x95\x90\x1b[77b", ""},
        {"frame line, no REP", false,
         [](Screen& s) {
             for (int c = 2; c <= 79; ++c) s.At(3, c) = Cell{0xCD, 0x1F};
         },
         "\xe2\x95\x90\xe2\x95\x90", "b"},
        {"blue blanks", false,
         [](Screen& s) {
             for (int c = 11; c <= 40; ++c) s.At(5, c) = Cell{' ', 0x17};
         },
         "\x1b[30X", ""},
        {"blue blanks to column 80: no EL", false,
         [](Screen& s) {
             for (int c = 41; c <= 80; ++c) s.At(5, c) = Cell{' ', 0x17};
         },
         "\x1b[40X", "\x1b[K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedScreen terminal(30, 100);
        Prepare(terminal);
        TerminalFrame shown;
        shown.traits.repeat = c.repeat;
        Screen screen;
        terminal.Write(Render(shown, screen));
        c.change(screen);
        const std::string bytes = Render(shown, screen);
        EXPECT_NE(bytes.find(c.expected), std::string::npos);
        if (!c.absent.empty()) {
            EXPECT_EQ(bytes.find(c.absent), std::string::npos);
        }
        terminal.Write(bytes);
        ExpectShows(terminal, screen);
        ExpectNothingBeside(terminal);
    }

    // A line of text wiped in black to the end of the row (with a title
    // kept, or a clear of the whole screen would be shorter still).
    EmulatedScreen terminal(25, 80);
    Prepare(terminal);
    TerminalFrame shown;
    Screen screen;
    screen.Put("QSLPRINT MAIN MENU");
    screen.MoveCursor(9, 5);
    screen.Put(std::string(70, 'x'));
    terminal.Write(Render(shown, screen));
    screen.MoveCursor(9, 5);
    screen.Put(std::string(76, ' '));
    const std::string bytes = Render(shown, screen);
    EXPECT_EQ(bytes, "\x1b[5G\x1b[K");  // the cursor stands on row 9 already
    terminal.Write(bytes);
    ExpectShows(terminal, screen);
}

// REP and SU come from the terminfo entry: xterm has both, the Linux console
// neither; an unknown type or a name that is no plain name gives none.
TEST(Renderer, TraitsComeFromTheTerminfoEntry) {
    struct Case {
        const char* term;
        bool repeat;
        bool scrollUp;
    };
    for (const Case& c :
         {Case{"xterm-256color", true, true}, Case{"linux", false, false}, Case{"no-such-terminal", false, false},
          Case{"../x/xterm-256color", false, false}, Case{"", false, false}, Case{nullptr, false, false}}) {
        SCOPED_TRACE(c.term == nullptr ? "(no TERM)" : c.term);
        const TerminalTraits traits = TraitsOfTerminal(c.term);
        EXPECT_EQ(traits.repeat, c.repeat);
        EXPECT_EQ(traits.scrollUp, c.scrollUp);
    }
}

// A scroll of the text window is sent as a terminal scroll, not as the
// whole window again, and leaves row 25 alone.
TEST(Renderer, ScrolledTextWindowIsSentAsAScroll) {
    for (const bool scrollUp : {false, true}) {
        SCOPED_TRACE(scrollUp ? "SU" : "line feeds");
        EmulatedScreen terminal(40, 120);
        Prepare(terminal);
        TerminalFrame shown;
        shown.traits.scrollUp = scrollUp;
        Screen screen;
        for (int row = 1; row <= kRows; ++row) {
            screen.MoveCursor(row, 1);
            screen.Put("row " + std::to_string(row) + std::string(60, static_cast<char>(kShadeChar)));
        }
        terminal.Write(Render(shown, screen));
        screen.MoveCursor(23, 1);
        screen.WriteLine("Redo from start");
        screen.LineEnd();
        screen.LineEnd();
        const std::string bytes = Render(shown, screen);
        terminal.Write(bytes);
        ExpectShows(terminal, screen);
        ExpectNothingBeside(terminal);
        EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos);
        EXPECT_LT(bytes.size(), 60u);
        EXPECT_EQ(terminal.RowText(25).substr(0, 6), "row 25");
    }
}

}  // namespace
}  // namespace qsl
