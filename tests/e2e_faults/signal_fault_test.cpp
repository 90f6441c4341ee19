// Signals from outside at the three kinds of waiting the program does: a line
// prompt, a single-key wait and a counted pause. Every way out must give the
// terminal back and leave the profile file alone.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <ostream>
#include <tuple>

#include "e2e_faults/fault_station.h"

namespace qsl::faults {
namespace {

using e2e::PtyProgram;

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

e2e::ProgramOptions OptionsFor(const Station& station, Place place) {
    return station.Options(place == Place::TitlePause ? kLongStep : 100us);
}

bool Reach(PtyProgram& run, Place place) {
    if (place == Place::TitlePause) return run.WaitForText("starting up ...");
    if (!WaitForMenu(run)) return false;
    return place == Place::MenuPrompt || GoToExitQuestion(run);
}

class StopSignal : public ::testing::TestWithParam<std::tuple<int, Place>> {};

TEST_P(StopSignal, EndsTheProgramByThatSignalWithTheTerminalRestored) {
    const auto [signal, place] = GetParam();
    Station station;
    PtyProgram run(OptionsFor(station, place));
    ASSERT_TRUE(Reach(run, place));
    run.Signal(signal);
    const std::optional<e2e::ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, signal);
    ExpectTerminalRestored(run);
    EXPECT_EQ(station.Profile(), kProfile);
    EXPECT_EQ(e2e::FindStrayControl(run.output()), "");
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
void ExpectBreakStop(PtyProgram& run, const Station& station, const std::string& typed) {
    const std::string brokenLine = typed + "*Break*";
    ASSERT_TRUE(run.WaitForText(std::string(kMenuPrompt) + brokenLine, 10s)) << run.screen().RowText(22);
    ASSERT_TRUE(run.WaitForText(kHitAnyKey));
    const std::optional<e2e::ExitStatus> status = run.PressUntilExit("z");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    ExpectTerminalRestored(run);
    EXPECT_TRUE(run.screen().Find(brokenLine));
    EXPECT_TRUE(run.screen().Find(kHitAnyKey));
    EXPECT_EQ(station.Profile(), kProfile);
}

TEST(Interrupt, AtTheMenuPromptIsTheBreakStop) {
    Station station;
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenu(run));
    run.Send("12");
    ASSERT_TRUE(run.WaitForTextAt(23, 53, "12"));
    run.Signal(SIGINT);
    ExpectBreakStop(run, station, "12");
}

// Sent during the title, the Break waits in the queue and stops the program
// at the first line prompt, the menu's.
TEST(Interrupt, DuringTheTitlePauseStopsAtTheMenuPrompt) {
    Station station;
    PtyProgram run(station.Options(kLongStep));
    ASSERT_TRUE(run.WaitForText("starting up ..."));
    run.Signal(SIGINT);
    ExpectBreakStop(run, station, "");
}

TEST(Interrupt, AtAKeyWaitIsDroppedAndTheWaitGoesOn) {
    Station station;
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenu(run));
    ASSERT_TRUE(GoToExitQuestion(run));
    run.Signal(SIGINT);
    // A resize queues behind the interrupt; once its redraw is seen, the
    // interrupt has been dealt with, and the question must still be waiting.
    const std::size_t shown = run.output().size();
    run.Resize(26, 81);
    ASSERT_TRUE(run.WaitUntil([&] { return run.output().size() > shown; }));
    ASSERT_TRUE(run.WaitForTextAt(22, 32, kExitQuestion));
    run.Send("y");
    const std::optional<e2e::ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    ExpectTerminalRestored(run);
    EXPECT_FALSE(run.screen().Find("*Break*"));
    EXPECT_EQ(station.Profile(), kProfile);
}

}  // namespace
}  // namespace qsl::faults
