// SPDX-License-Identifier: GPL-3.0-or-later
// Signals from outside at the three kinds of waiting the program does: a line
// prompt, a single-key wait and a counted pause. Every way out must give the
// terminal back and leave the profile file alone.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <filesystem>
#include <ostream>
#include <tuple>

#include "e2e_faults/fault_checks.h"

namespace qsl::faults {
namespace {

using pty::PtyProgram;

enum class Place { MenuPrompt, KeyWait, TitlePause };

const char* PlaceName(Place place) {
    switch (place) {
        case Place::MenuPrompt: return "MenuPrompt";
        case Place::KeyWait: return "KeyWait";
        case Place::TitlePause: return "TitlePause";
    }
    return "?";
}

void PrintTo(Place place, std::ostream* out) { *out << PlaceName(place); }

// A pause step long enough that the title stays up for 5 s, so a signal
// sent once it shows surely lands inside the pause.
constexpr auto kLongStep = 2000us;

pty::ProgramOptions OptionsFor(const ProgramStation& station, Place place) {
    return station.Options(place == Place::TitlePause ? kLongStep : 100us);
}

bool Reach(PtyProgram& run, Place place) {
    if (place == Place::TitlePause) return run.WaitForText("starting up ...");
    if (!WaitForMenuPrompt(run)) return false;
    return place == Place::MenuPrompt || GoToExitQuestion(run);
}

class StopSignal : public ::testing::TestWithParam<std::tuple<int, Place>> {};

TEST_P(StopSignal, EndsTheProgramByThatSignalWithTheTerminalRestored) {
    const auto [signal, place] = GetParam();
    ProgramStation station{kProfile};
    PtyProgram run(OptionsFor(station, place));
    ASSERT_TRUE(Reach(run, place));
    run.Signal(signal);
    const std::optional<pty::ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, signal);
    ExpectTerminalRestored(run);
    EXPECT_EQ(station.Profile(), kProfile);
    EXPECT_EQ(pty::FindStrayControl(run.output()), "");
}

INSTANTIATE_TEST_SUITE_P(AtEveryWait, StopSignal,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                                            ::testing::Values(Place::MenuPrompt, Place::KeyWait, Place::TitlePause)),
                         [](const auto& info) {
                             return std::string(sigabbrev_np(std::get<0>(info.param))) +
                                    PlaceName(std::get<1>(info.param));
                         });

// The Break stop after `typed` at the menu prompt: its lines kept on the
// normal screen, status 0 after a key, the terminal and profile as they were.
void ExpectBreakStop(PtyProgram& run, const ProgramStation& station, const std::string& typed) {
    const std::string brokenLine = typed + "*Break*";
    ASSERT_TRUE(run.WaitForText(std::string(kMenuPrompt) + brokenLine, 10s)) << run.screen().RowText(22);
    ASSERT_TRUE(run.WaitForText(kHitAnyKey));
    const std::optional<pty::ExitStatus> status = run.PressUntilExit("z");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    ExpectTerminalRestored(run);
    EXPECT_TRUE(run.screen().Find(brokenLine));
    EXPECT_TRUE(run.screen().Find(kHitAnyKey));
    EXPECT_EQ(station.Profile(), kProfile);
}

TEST(Interrupt, AtTheMenuPromptIsTheBreakStop) {
    ProgramStation station{kProfile};
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    run.Send("12");
    ASSERT_TRUE(run.WaitForTextAt(23, 53, "12"));
    run.Signal(SIGINT);
    ExpectBreakStop(run, station, "12");
}

// Sent during the title, the Break waits in the queue and stops the program
// at the first line prompt, the menu's.
TEST(Interrupt, DuringTheTitlePauseStopsAtTheMenuPrompt) {
    ProgramStation station{kProfile};
    PtyProgram run(station.Options(kLongStep));
    ASSERT_TRUE(run.WaitForText("starting up ..."));
    run.Signal(SIGINT);
    ExpectBreakStop(run, station, "");
}

TEST(Interrupt, AtAKeyWaitIsDroppedAndTheWaitGoesOn) {
    ProgramStation station{kProfile};
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    ASSERT_TRUE(GoToExitQuestion(run));
    run.Signal(SIGINT);
    // A resize queues behind the interrupt; once its redraw is seen, the
    // interrupt has been dealt with, and the question must still be waiting.
    const std::size_t shown = run.output().size();
    run.Resize(26, 81);
    ASSERT_TRUE(run.WaitUntil([&] { return run.output().size() > shown; }));
    ASSERT_TRUE(run.WaitForTextAt(22, 32, kExitQuestion));
    run.Send("y");
    const std::optional<pty::ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    ExpectTerminalRestored(run);
    EXPECT_FALSE(run.screen().Find("*Break*"));
    EXPECT_EQ(station.Profile(), kProfile);
}

// Signals the program has no use for, whose default action ends a process:
// it ends by them, but gives the terminal back first.
class DeadlySignal : public ::testing::TestWithParam<int> {};

TEST_P(DeadlySignal, EndsTheProgramWithTheTerminalRestored) {
    // Some of them dump core: not into the station.
    const rlimit noCore{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    ProgramStation station{kProfile};
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    run.Signal(GetParam());
    const std::optional<pty::ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, GetParam());
    ExpectTerminalRestored(run);
    EXPECT_EQ(station.Profile(), kProfile);
}

INSTANTIATE_TEST_SUITE_P(Signals, DeadlySignal,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGXCPU, SIGSYS, SIGTRAP, SIGVTALRM,
                                           SIGPROF, SIGRTMIN, SIGRTMAX),
                         [](const auto& info) {
                             const char* name = sigabbrev_np(info.param);
                             return name != nullptr ? std::string(name) : "RT" + std::to_string(info.param);
                         });

// Under a file size limit a write past it is refused (EFBIG) instead of
// ending the program by SIGXFSZ: the save and the printer say so and the
// program goes on.
class FileSizeLimit : public ::testing::Test {
protected:
    // Starts the program with files limited to 100 bytes.
    void Start() {
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit limited = old;
        limited.rlim_cur = 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        run.emplace(station.Options());
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
        ASSERT_TRUE(WaitForMenuPrompt(*run));
    }

    void ExpectMessageThenMenu(std::string_view message) {
        ASSERT_TRUE(run->WaitForTextAt(25, 1, message)) << run->screen().RowText(25);
        run->Send("x");
        ASSERT_TRUE(WaitForMenuPrompt(*run));
        const std::optional<pty::ExitStatus> status = LeaveNormally(*run);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
    }

    ProgramStation station{kProfile};
    std::optional<PtyProgram> run;
};

TEST_F(FileSizeLimit, ASaveIsDiskFullAndLeavesTheProfileAndNoTemporaryFile) {
    Start();
    run->Send("2\r");
    ASSERT_TRUE(WaitForEditor(*run));
    run->Send("G\r");
    ExpectMessageThenMenu("Disk full - press any key");
    EXPECT_EQ(station.Profile(), kProfile);
    for (const auto& entry : std::filesystem::directory_iterator(station.dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("INFO.DTA.tmp")) << entry.path();
}

TEST_F(FileSizeLimit, APrintIsADeviceError) {
    station.dir.Write("LPT1", "");
    Start();
    run->Send("3\r");
    ASSERT_TRUE(run->WaitForTextAt(8, 24, "Proceed with alignment"));
    run->Send("y\r");
    ExpectMessageThenMenu("Device I/O error - press any key");
    EXPECT_EQ(station.dir.Read("LPT1").size(), 100u);
}

}  // namespace
}  // namespace qsl::faults
