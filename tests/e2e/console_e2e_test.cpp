// SPDX-License-Identifier: GPL-3.0-or-later
// The console over a real terminal: console_demo runs in a pseudo-terminal
// and its screen is read back through libvterm.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "support/pty/pty_program.h"
#include "text/color.h"

namespace qsl::e2e {
namespace {

namespace keys = pty::keys;
using pty::CursorShape;
using pty::CursorState;
using pty::EmulatedScreen;
using pty::ExitStatus;
using pty::FindStrayControl;
using pty::ProgramOptions;
using pty::PtyProgram;

ProgramOptions Demo() {
    ProgramOptions options;
    options.program = CONSOLE_DEMO_BINARY;
    return options;
}

// Starts the demo and waits for its first prompt.
class ConsoleDemo : public ::testing::Test {
protected:
    // "? " comes from InputText's second argument, true; the COUNT prompt passes false and shows
    // without it. A failed ASSERT here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(run.WaitForTextAt(17, 1, "NAME? ")) << run.screen().RowText(17); }

    // Answers both prompts and waits for the echo.
    void Answer(std::string_view name, std::string_view count) {
        // Each send waits for the prompt it answers, so a hang is reported at the step that caused
        // it. A failed ASSERT leaves only this helper, not the calling test. An empty name sends
        // Enter alone, which ends a line the test has already typed.
        run.Send(name);
        run.Send(keys::Enter);
        ASSERT_TRUE(run.WaitForTextAt(23, 1, "COUNT "));
        run.Send(count);
        run.Send(keys::Enter);
        ASSERT_TRUE(run.WaitForTextAt(12, 10, "PRESS A KEY"));
    }

    // Reads both the emulated screen and the pseudo-terminal's own modes, since a program can
    // leave the alternate screen and still leave the line without echo or line editing. Call it
    // after WaitExit, when the demo has nothing more to restore.
    void ExpectTerminalRestored() {
        EXPECT_FALSE(run.screen().altScreen());
        EXPECT_TRUE(run.screen().cursor().visible);
        EXPECT_EQ(run.screen().cursor().shape, CursorShape::Block);
        const termios modes = run.Modes();
        EXPECT_NE(modes.c_lflag & ECHO, 0u);
        EXPECT_NE(modes.c_lflag & ICANON, 0u);
        EXPECT_NE(modes.c_lflag & ISIG, 0u);
        EXPECT_NE(modes.c_iflag & ICRNL, 0u);
        EXPECT_NE(modes.c_oflag & OPOST, 0u);
    }

    // Built with the fixture, before SetUp, so each test gets a demo process and terminal of its
    // own.
    PtyProgram run{Demo()};
};

TEST_F(ConsoleDemo, DrawsGlyphsAndColoursInTheirCells) {
    const EmulatedScreen& screen = run.screen();
    EXPECT_TRUE(screen.altScreen());
    EXPECT_TRUE(screen.TextAt(4, 10, "CONSOLE DEMO"));
    struct Expected {
        int row, column, foreground, background;
        bool blink;
    };
    // The colours are written as numbers: 14 on 0 is the demo's yellow on black, and 12 must stay
    // the foreground of the blinking text, with blink reported apart from it.
    for (const Expected& e : {Expected{4, 10, 14, 0, false}, Expected{5, 10, 12, 0, true}, Expected{6, 10, 0, 7, false},
                              Expected{7, 10, 11, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << "cell " << e.row << "," << e.column);
        EXPECT_EQ(screen.Foreground(e.row, e.column), e.foreground);
        EXPECT_EQ(screen.Background(e.row, e.column), e.background);
        EXPECT_EQ(screen.Blink(e.row, e.column), e.blink);
    }
    EXPECT_EQ(screen.Background(1, 1), kBlack);
    EXPECT_EQ(screen.Background(25, 80), kBlack);
    // Column 10 is offset 9. Five shade blocks and seven more characters make 12 cells; the bar at
    // the end shows that the blank-looking \xff before it took a cell.
    EXPECT_EQ(screen.RowBytes(7).substr(9, 12), "\xb2\xb2\xb2\xb2\xb2\x01\x10\x11\x1b\x7f\xff|");
    // The shade blocks fill columns 10 to 14, so \x01 stands in column 15 and \xff in column 20.
    EXPECT_EQ(screen.Char(7, 15), U'\u263A');
    EXPECT_EQ(screen.Char(7, 20), U'\u00A0');
    const CursorState cursor = screen.cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.shape, CursorShape::Underline);
    EXPECT_EQ(cursor.row, 17);
    // "NAME? " fills columns 1 to 6, so typing starts in column 7.
    EXPECT_EQ(cursor.column, 7);
}

TEST_F(ConsoleDemo, EditsTypedLineAndEndsRestoringTheTerminal) {
    run.Send("HELLX");
    run.Send(keys::Backspace);
    run.Send("O");
    run.Send(keys::Home);
    run.Send(keys::Ins);
    run.Send("> ");
    // Backspace takes the X and O completes HELLO; Home and Ins then put "> " in front instead of
    // over the H. The cursor is at 6 + 2 + 1 = 9, and its block shape marks insert mode.
    ASSERT_TRUE(run.WaitForTextAt(17, 1, "NAME? > HELLO "));
    EXPECT_EQ(run.screen().cursor().shape, CursorShape::Block);
    EXPECT_EQ(run.screen().cursor().column, 9);
    run.Send(keys::End);
    run.Send(" !");
    Answer("", "42");
    EXPECT_TRUE(run.screen().TextAt(10, 10, "NAME=[> HELLO !]"));
    EXPECT_TRUE(run.screen().TextAt(11, 10, "COUNT=[42]"));
    EXPECT_FALSE(run.screen().cursor().visible);

    // F1 is a two-byte key, 0 and 59. The demo shows the first key's codes and waits for a second
    // one before it ends.
    run.Send(keys::F1);
    ASSERT_TRUE(run.WaitForTextAt(13, 10, "KEY=0,59"));
    run.Send("x");
    const std::optional<ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    ExpectTerminalRestored();
    EXPECT_EQ(FindStrayControl(run.output()), "");
}

TEST_F(ConsoleDemo, RefusedNumberOnRow23ScrollsAndAsksAgain) {
    run.Send("A\r");
    ASSERT_TRUE(run.WaitForTextAt(23, 1, "COUNT "));
    run.Send("1,2\r");
    ASSERT_TRUE(run.WaitForTextAt(23, 1, "Redo from start"));
    EXPECT_TRUE(run.WaitForTextAt(24, 1, "COUNT "));
    // The refusal moves the screen up two rows: the answered prompt goes from row 23 to 21, NAME
    // from 17 to 15.
    EXPECT_TRUE(run.screen().TextAt(21, 1, "COUNT 1,2"));
    EXPECT_TRUE(run.screen().TextAt(15, 1, "NAME? A"));  // two rows up with the rest
    // Hexadecimal input is accepted: 6 * 16 + 3 = 99.
    run.Send("&H63\r");
    EXPECT_TRUE(run.WaitForTextAt(11, 10, "COUNT=[99]"));
}

// Control characters the line editor keeps, and UTF-8 typed input, reach
// the screen as their glyphs and never as control bytes.
TEST_F(ConsoleDemo, TypedControlCharactersShowAsGlyphs) {
    // Ctrl+A, Ctrl+S and Ctrl+Z would be eaten by a terminal not in raw mode.
    Answer("\x01\x13\x1a\xc3\xa9\xe2\x96\x93", "1");
    // Eight typed bytes become five cells: three control codes, then the two-byte e acute as \x82
    // and the three-byte shade block as \xb2. With "NAME=[" and "]" that is 12.
    EXPECT_EQ(run.screen().RowBytes(10).substr(9, 12), "NAME=[\x01\x13\x1a\x82\xb2]");
    EXPECT_EQ(FindStrayControl(run.output()), "");
}

// Ctrl+C typed, or a SIGINT from outside: both are the Break stop.
TEST_F(ConsoleDemo, BreakStopsWithItsMessageKeptOnTheNormalScreen) {
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGINT" : "Ctrl+C");
        // Break ends the program, so each pass needs a fresh demo beside the fixture's.
        PtyProgram demo(Demo());
        ASSERT_TRUE(demo.WaitForTextAt(17, 1, "NAME? "));
        demo.Send("AB");
        // A signal is not queued behind typed keys and could overtake them; waiting for the echo
        // fixes where *Break* appears.
        ASSERT_TRUE(demo.WaitForTextAt(17, 7, "AB"));
        if (bySignal) demo.Signal(SIGINT);
        else demo.Send(keys::CtrlC);
        ASSERT_TRUE(demo.WaitForTextAt(17, 7, "AB*Break*"));
        ASSERT_TRUE(demo.WaitForText("Hit any key to return to system"));
        const std::optional<ExitStatus> status = demo.PressUntilExit("z");
        ASSERT_TRUE(status);
        // Break is an ordinary exit with code 0, even when SIGINT caused it.
        EXPECT_EQ(status->code, 0);
        EXPECT_FALSE(demo.screen().altScreen());
        EXPECT_TRUE(demo.screen().Find("AB*Break*"));
        EXPECT_TRUE(demo.screen().Find("Hit any key to return to system"));
    }
}

TEST_F(ConsoleDemo, StopSignalsAtAPromptRestoreTheTerminal) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        PtyProgram demo(Demo());
        ASSERT_TRUE(demo.WaitForTextAt(17, 1, "NAME? "));
        demo.Signal(signal);
        const std::optional<ExitStatus> status = demo.WaitExit();
        ASSERT_TRUE(status);
        // The demo restores the terminal and then raises the signal again, so its parent sees a
        // death by that signal, not an exit code.
        EXPECT_FALSE(status->exited);
        EXPECT_EQ(status->signal, signal);
        EXPECT_FALSE(demo.screen().altScreen());
        EXPECT_TRUE(demo.screen().cursor().visible);
        const termios modes = demo.Modes();
        EXPECT_NE(modes.c_lflag & ECHO, 0u);
        EXPECT_NE(modes.c_lflag & ICANON, 0u);
    }
}

TEST_F(ConsoleDemo, ClosedTerminalEndsAsHangUp) {
    // Closing the master side hangs up the terminal. No modes are checked afterwards, as no
    // terminal is left to read them from.
    run.CloseMaster();
    const std::optional<ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGHUP);
}

TEST_F(ConsoleDemo, TooSmallTerminalShowsNoticeKeepsKeysAndRedraws) {
    run.Send("AB");
    ASSERT_TRUE(run.WaitForTextAt(17, 7, "AB"));
    run.Resize(20, 70);
    ASSERT_TRUE(run.WaitForText("at least 80 x 25"));
    EXPECT_FALSE(run.screen().Find("CONSOLE DEMO"));
    // Typed while the notice covers the screen; it must show up behind AB once the size is enough
    // again.
    run.Send("C");
    run.Resize(25, 80);
    ASSERT_TRUE(run.WaitForTextAt(17, 1, "NAME? ABC"));
    EXPECT_TRUE(run.screen().TextAt(4, 10, "CONSOLE DEMO"));
    EXPECT_FALSE(run.screen().Find("at least 80 x 25"));
    EXPECT_EQ(run.screen().Foreground(4, 10), kYellow);
    // A larger terminal is redrawn too, with nothing beside the screen.
    run.Resize(30, 100);
    run.Send("D");
    ASSERT_TRUE(run.WaitForTextAt(17, 1, "NAME? ABCD"));
    EXPECT_TRUE(run.screen().TextAt(4, 10, "CONSOLE DEMO"));
    // Row 28 lies below the 25 rows the console draws, so all 100 columns must be blank.
    EXPECT_EQ(run.screen().RowText(28), std::string(100, ' '));
}

TEST_F(ConsoleDemo, SuspendRestoresTheTerminalAndContinueRedraws) {
    run.Send("AB");
    ASSERT_TRUE(run.WaitForTextAt(17, 7, "AB"));
    run.Signal(SIGTSTP);
    ASSERT_TRUE(run.WaitUntil([&] { return !run.screen().altScreen(); }));
    EXPECT_NE(run.Modes().c_lflag & ECHO, 0u);
    // SIGCONT must wait for the real stop: sent earlier, it would find nothing to continue and the
    // demo could then stop for good.
    ASSERT_TRUE(run.WaitStopped());
    run.Signal(SIGCONT);
    ASSERT_TRUE(run.WaitUntil([&] { return run.screen().altScreen() && run.screen().TextAt(17, 1, "NAME? AB"); }));
    EXPECT_TRUE(run.screen().TextAt(4, 10, "CONSOLE DEMO"));
    // Continuing must turn echo off again, or the terminal itself would print the next key.
    EXPECT_EQ(run.Modes().c_lflag & ECHO, 0u);
    run.Send("C");
    EXPECT_TRUE(run.WaitForTextAt(17, 1, "NAME? ABC"));
}

TEST(ConsoleDemoStart, KeysTypedDuringThePauseAreKept) {
    ProgramOptions options = Demo();
    // The demo pauses 50 steps: 50 * 20,000 us is one second, against 50 ms at its default step.
    // The fixture is not used because its SetUp waits until the pause is over.
    options.pauseStep = std::chrono::microseconds(20'000);  // a one-second pause
    PtyProgram run(options);
    ASSERT_TRUE(run.WaitUntil([&] { return run.screen().altScreen(); }));
    run.Send("QRZ");
    ASSERT_TRUE(run.WaitForTextAt(17, 1, "NAME? QRZ"));
    // The keys must not appear in the output ahead of the switch to the alternate screen.
    EXPECT_FALSE(run.output().find("QRZ") < run.output().find("\x1b[?1049h"));
}

}  // namespace
}  // namespace qsl::e2e
