// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever the program waits on, a stop from outside must still end it, and
// a stop with its continue must leave it running: a named pipe where a
// picture should be, a terminal that takes no output, stops and continues
// in bursts, and a print run that a plain file takes as fast as it comes.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e_faults/fault_checks.h"
#include "picture_names.h"
#include "support/pipe_printer.h"

namespace qsl::faults {
namespace {

using pty::PtyProgram;

void ExpectStoppedBy(PtyProgram& run, int signal) {
    const std::optional<pty::ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, signal);
}

struct PipedPicture {
    const char* file;
    const char* keys;     // typed at the menu to reach it ("": at the start)
    const char* message;  // what says so
};

void PrintTo(const PipedPicture& c, std::ostream* out) { *out << c.file; }

class PipedPictureTest : public ::testing::TestWithParam<PipedPicture> {};

TEST_P(PipedPictureTest, IsBadFileModeAndNeverWaitedOn) {
    ProgramStation station{kProfile};
    const std::filesystem::path picture = station.dir.path() / GetParam().file;
    std::filesystem::remove(picture);
    ASSERT_EQ(::mkfifo(picture.c_str(), 0644), 0);
    PtyProgram run(station.Options());
    if (*GetParam().keys != '\0') {
        ASSERT_TRUE(WaitForMenuPrompt(run));
        run.Send(GetParam().keys);
    }
    ASSERT_TRUE(run.WaitForText(GetParam().message)) << run.screen().RowText(25);
    run.Signal(SIGTERM);
    ExpectStoppedBy(run, SIGTERM);
    ExpectTerminalRestored(run);
    EXPECT_EQ(station.Profile(), kProfile);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PipedPictureTest,
                         ::testing::Values(PipedPicture{pictures::kTitle, "", "Bad file mode in line "},
                                           PipedPicture{pictures::kContactEntry, "1\r",
                                                        "Bad file mode - press any key"},
                                           PipedPicture{pictures::kProfile, "2\r", "Bad file mode - press any key"}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 4); });

// Nobody reads the terminal (a stalled link, a frozen window) while redraws
// pile up; a stop from outside must end the program all the same.
void ExpectAStopFromOutsideToEndAStalledProgram(const ProgramStation& station, const pty::ProgramOptions& options,
                                                int signal) {
    PtyProgram run(options);
    ASSERT_TRUE(WaitForMenuPrompt(run));
    // Every resize is a whole new frame, far more than the terminal holds.
    for (int i = 0; i < 300; ++i) {
        run.Signal(SIGWINCH);
        std::this_thread::sleep_for(2ms);
    }
    run.Signal(signal);
    ASSERT_TRUE(run.WaitExitUnread(5s)) << "state " << ProcessState(run.pid());
    ExpectStoppedBy(run, signal);
    const termios modes = run.Modes();
    EXPECT_NE(modes.c_lflag & ECHO, 0u);
    EXPECT_NE(modes.c_lflag & ICANON, 0u);
    EXPECT_EQ(run.StatusFlags() & O_NONBLOCK, 0);
    EXPECT_EQ(station.Profile(), kProfile);
}

class StalledTerminal : public ::testing::TestWithParam<int> {};

TEST_P(StalledTerminal, AStopFromOutsideEndsTheProgram) {
    ProgramStation station{kProfile};
    ExpectAStopFromOutsideToEndAStalledProgram(station, station.Options(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledTerminal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Written through the shared open file, whose writes block, a frame the
// terminal does not take holds the program in its write: the stop from
// outside must still get it out.
class StalledTerminalOfAnotherUser : public ::testing::TestWithParam<int> {};

TEST_P(StalledTerminalOfAnotherUser, AStopFromOutsideEndsTheProgram) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to start the program as another user";
    ProgramStation station{kProfile};
    ExpectAStopFromOutsideToEndAStalledProgram(station, AsAnotherUser(station), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledTerminalOfAnotherUser, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

class StopAndContinue : public ::testing::TestWithParam<std::chrono::microseconds> {};

// Fifty stops, each followed by its continue after `gap`: the continue may
// come before the program has even seen the stop. (A continue sent within
// microseconds of its stop can still land between the program's last look
// and its stop, and be lost: that narrow window is left open.)
TEST_P(StopAndContinue, InABurstLeaveTheProgramRunningAndRedrawn) {
    ProgramStation station{kProfile};
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    for (int i = 0; i < 50; ++i) {
        run.Signal(SIGTSTP);
        std::this_thread::sleep_for(GetParam());
        run.Signal(SIGCONT);
        std::this_thread::sleep_for(GetParam());
    }
    ASSERT_TRUE(run.WaitUntil([&] { return ProcessState(run.pid()) != 'T'; })) << "left stopped";
    // Raw mode again, and the menu drawn anew on the alternate screen.
    ASSERT_TRUE(run.WaitUntil([&] {
        return (run.Modes().c_lflag & ICANON) == 0 && run.screen().altScreen() && run.screen().Find("MAIN MENU");
    }));
    ASSERT_TRUE(GoToExitQuestion(run)) << "state " << ProcessState(run.pid());
    run.Send("y");
    const std::optional<pty::ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    ExpectTerminalRestored(run);
}

INSTANTIATE_TEST_SUITE_P(Gaps, StopAndContinue, ::testing::Values(300us, 3000us),
                         [](const auto& info) { return std::to_string(info.param.count()) + "us"; });

// A printer that takes a run slowly (a few KiB at a time): a stop from
// outside ends the program within a moment, not after the whole run.
TEST(LongPrintRun, AStopFromOutsideEndsItEarly) {
    const std::string value(1 << 20, 'W');
    ProgramStation station(ProfileLine(value, value, value, value));
    station.dir.Remove("LPT1");
    const int reader = test::OpenSmallPipe((station.dir.path() / "LPT1").string());
    ASSERT_GE(reader, 0);
    std::atomic<std::size_t> taken = 0;
    std::atomic<bool> done = false;
    std::thread printer([&] {
        char block[4096];
        while (!done) {
            const ssize_t count = ::read(reader, block, sizeof block);
            if (count > 0) taken += static_cast<std::size_t>(count);
            std::this_thread::sleep_for(10ms);
        }
    });
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run, 20s));
    run.Send("1\r3-III-89\r14.070\rCW\rDL1X\r1200\r599\rPY");
    run.Send("P\r");
    const bool printing = run.WaitUntil([&] { return taken > 0; }, 20s);
    run.Signal(SIGTERM);
    const std::optional<pty::ExitStatus> status = run.WaitExit(5s);
    done = true;
    printer.join();
    ::close(reader);
    ASSERT_TRUE(printing);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signal, SIGTERM);
    ExpectTerminalRestored(run);
    // The run would print the four values whole, 4 MiB and more.
    EXPECT_LT(taken, 2u * value.size());
}

}  // namespace
}  // namespace qsl::faults
