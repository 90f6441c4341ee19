// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal changing under the program: closed at a wait, or made too
// small for the 80 x 25 screen and then large enough again; and the
// terminal as the program leaves it when it is killed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal.h"
#include "e2e_faults/fault_checks.h"
#include "support/pipe_printer.h"

namespace qsl::faults {
namespace {

using pty::PtyProgram;

struct ClosedAt {
    const char* name;
    std::function<bool(PtyProgram&)> reach;
};

void PrintTo(const ClosedAt& place, std::ostream* out) { *out << place.name; }

class ClosedTerminal : public ::testing::TestWithParam<ClosedAt> {};

TEST_P(ClosedTerminal, EndsTheProgramAtOnceAndLeavesTheProfileWhole) {
    ProgramStation station{kProfile};
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    ASSERT_TRUE(GetParam().reach(run));
    run.CloseMaster();
    EXPECT_TRUE(run.WaitExit(1s));
    EXPECT_EQ(station.Profile(), kProfile);
}

INSTANTIATE_TEST_SUITE_P(AtEveryWait, ClosedTerminal,
                         ::testing::Values(ClosedAt{"MenuPrompt", [](PtyProgram&) { return true; }},
                                           ClosedAt{"KeyWait", [](PtyProgram& run) { return GoToExitQuestion(run); }},
                                           // A changed value not yet saved must not reach the file.
                                           ClosedAt{"EditorWithUnsavedChange",
                                                    [](PtyProgram& run) {
                                                        run.Send("2\r");
                                                        if (!WaitForEditor(run)) return false;
                                                        run.Send("R\rIC-7300\r");
                                                        return run.WaitForTextAt(9, 33, "IC-7300") &&
                                                               WaitForEditor(run);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Size {
    int rows;
    int columns;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.columns << " x " << size.rows; }

std::vector<std::u32string> Rows(const pty::EmulatedScreen& screen) {
    std::vector<std::u32string> rows;
    for (int row = 1; row <= screen.rows(); ++row) {
        std::u32string text;
        for (int column = 1; column <= screen.columns(); ++column) text += screen.Char(row, column);
        rows.push_back(text);
    }
    return rows;
}

class SmallTerminal : public ::testing::TestWithParam<Size> {};

TEST_P(SmallTerminal, ShowsTheNoticeKeepsTypedKeysAndRedrawsTheWholeScreen) {
    ProgramStation station{kProfile};
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    std::vector<std::u32string> expected = Rows(run.screen());
    expected[22][52] = U'9';  // the key typed while the terminal is small, echoed at (23, 53)

    run.Resize(GetParam().rows, GetParam().columns);
    ASSERT_TRUE(run.WaitForTextAt(1, 1, "Please make the terminal at least 80 x 25"));
    EXPECT_FALSE(run.screen().Find("MAIN MENU"));
    run.Send("9");
    run.Resize(25, 80);
    EXPECT_TRUE(run.WaitUntil([&] { return Rows(run.screen()) == expected; }))
        << "row 1: " << run.screen().RowText(1) << "\nrow 23: " << run.screen().RowText(23);
    EXPECT_TRUE(run.screen().cursor().visible);

    run.Send("9\r");
    EXPECT_TRUE(run.WaitForTextAt(22, 32, kExitQuestion));
}

INSTANTIATE_TEST_SUITE_P(BelowTheScreen, SmallTerminal, ::testing::Values(Size{20, 70}, Size{25, 79}, Size{24, 80}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

// A printer that stops taking bytes holds the run for its 20 s timeout, but
// a stop from outside must not wait for that.
TEST(StuckPrinter, AStopFromOutsideEndsTheRunAtOnce) {
    ProgramStation station{kProfile};
    station.dir.Remove("LPT1");
    // A reader that never reads, with a pipe too small for one grid.
    const int reader = test::OpenSmallPipe(station.dir.File("LPT1"));
    ASSERT_GE(reader, 0);
    const int filler = ::open((station.dir.path() / "LPT1").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string fill(4096, 'f');
    while (::write(filler, fill.data(), fill.size()) > 0) {}

    pty::PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment"));
    run.Send("y\r");
    // Nothing on the screen changes while the grid waits: give the program
    // a moment to get there.
    std::this_thread::sleep_for(300ms);
    run.Signal(SIGTERM);
    const std::optional<pty::ExitStatus> status = run.WaitExit(3s);
    ASSERT_TRUE(status.has_value()) << "still waiting on the printer";
    EXPECT_EQ(status->signal, SIGTERM);
    ExpectTerminalRestored(run);
    EXPECT_EQ(station.Profile(), kProfile);
    ::close(filler);
    ::close(reader);
}

// The program's output does not block, but the terminal's open file that it
// shares with the shell must: a flag set there would outlive a program that
// is killed before it can put it back, and the next program's writes would
// come out short. On a terminal that the program cannot open again for
// itself, it writes through the shared file, blocking.
class KilledProgram : public ::testing::TestWithParam<bool> {};

TEST_P(KilledProgram, LeavesTheShellsTerminalFileBlocking) {
    const bool otherUser = GetParam();
    if (otherUser && ::geteuid() != 0) GTEST_SKIP() << "needs root, to start the program as another user";
    ProgramStation station{kProfile};
    PtyProgram run(otherUser ? AsAnotherUser(station) : station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_EQ(run.StatusFlags() & O_NONBLOCK, 0);
    // Whole redraws pile up unread: the kill comes with output waiting.
    for (int i = 0; i < 100; ++i) {
        run.Signal(SIGWINCH);
        std::this_thread::sleep_for(1ms);
    }
    run.Signal(SIGKILL);
    const std::optional<pty::ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->signal, SIGKILL);
    EXPECT_EQ(run.StatusFlags() & O_NONBLOCK, 0);
    const std::string large(200'000, 'x');
    EXPECT_EQ(run.WriteAsNextProgram(large), static_cast<ssize_t>(large.size())) << std::strerror(errno);
    EXPECT_TRUE(run.output().ends_with(large));
}

INSTANTIATE_TEST_SUITE_P(Terminals, KilledProgram, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "OfAnotherUser" : "OwnFile"); });

// A counted pause counts only while its screen is seen: made too small in
// the middle of one, the terminal gets the rest of it once it is large
// enough again.
struct PausedScreen {
    const char* name;
    std::function<bool(PtyProgram&)> reach;  // to where the pause has begun
    std::string_view text;                   // what the pause shows
};

void PrintTo(const PausedScreen& pause, std::ostream* out) { *out << pause.name; }

class SmallTerminalInAPause : public ::testing::TestWithParam<PausedScreen> {};

// One step of 1 ms: the title stands 2.5 s, the farewell 1.5 s.
constexpr auto kRealStep = 1000us;

TEST_P(SmallTerminalInAPause, HoldsThePauseAndGoesOnWithWhatIsLeft) {
    ProgramStation station{kProfile};
    PtyProgram run(station.Options(kRealStep));
    ASSERT_TRUE(GetParam().reach(run));
    ASSERT_TRUE(run.WaitForText(GetParam().text));
    run.Resize(24, 80);
    ASSERT_TRUE(run.WaitForTextAt(1, 1, Terminal::kSizeNotice));
    // Longer than the whole pause.
    EXPECT_FALSE(run.WaitUntil([] { return false; }, 3s));
    run.Resize(25, 80);
    ASSERT_TRUE(run.WaitForText(GetParam().text)) << run.screen().RowText(1);
    EXPECT_FALSE(run.WaitUntil([&] { return !run.screen().Find(GetParam().text); }, 500ms)) << "gone at once";
    ASSERT_TRUE(run.WaitUntil([&] { return !run.screen().Find(GetParam().text); }, 10s));
    run.Signal(SIGTERM);
    run.WaitExit();
}

INSTANTIATE_TEST_SUITE_P(Pauses, SmallTerminalInAPause,
                         ::testing::Values(PausedScreen{"Title", [](PtyProgram&) { return true; }, "starting up ..."},
                                           PausedScreen{"Farewell",
                                                        [](PtyProgram& run) {
                                                            if (!WaitForMenuPrompt(run, 10s) || !GoToExitQuestion(run))
                                                                return false;
                                                            run.Send("y");
                                                            return true;
                                                        },
                                                        "THANK YOU FOR USING SOFTWARE"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Too small from the start: the title is seen whole once the terminal is
// large enough, however long that took.
TEST(SmallTerminalAtTheStart, ShowsTheTitleOnceTheTerminalIsLargeEnough) {
    ProgramStation station{kProfile};
    pty::ProgramOptions options = station.Options(kRealStep);
    options.rows = 24;
    PtyProgram run(options);
    ASSERT_TRUE(run.WaitForTextAt(1, 1, Terminal::kSizeNotice));
    EXPECT_FALSE(run.WaitUntil([] { return false; }, 3s));
    run.Send("1");  // typed at the notice: it waits for the menu
    run.Resize(25, 80);
    ASSERT_TRUE(run.WaitForText("starting up ..."));
    EXPECT_FALSE(run.WaitUntil([&] { return !run.screen().Find("starting up ..."); }, 1s)) << "gone at once";
    EXPECT_TRUE(run.WaitForTextAt(23, 26, std::string(kMenuPrompt) + "1", 10s));
}

}  // namespace
}  // namespace qsl::faults
