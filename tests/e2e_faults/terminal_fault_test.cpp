// The terminal changing under the program: closed at a wait, or made too
// small for the 80 x 25 screen and then large enough again.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_faults/fault_station.h"

namespace qsl::faults {
namespace {

using e2e::PtyProgram;

struct ClosedAt {
    const char* name;
    std::function<bool(PtyProgram&)> reach;
};

void PrintTo(const ClosedAt& place, std::ostream* out) { *out << place.name; }

class ClosedTerminal : public ::testing::TestWithParam<ClosedAt> {};

TEST_P(ClosedTerminal, EndsTheProgramAtOnceAndLeavesTheProfileWhole) {
    Station station;
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenu(run));
    ASSERT_TRUE(GetParam().reach(run));
    run.CloseMaster();
    EXPECT_TRUE(run.WaitExit(1s));
    EXPECT_EQ(station.Profile(), kProfile);
}

INSTANTIATE_TEST_SUITE_P(
    AtEveryWait, ClosedTerminal,
    ::testing::Values(ClosedAt{"MenuPrompt", [](PtyProgram&) { return true; }},
                      ClosedAt{"KeyWait", [](PtyProgram& run) { return GoToExitQuestion(run); }},
                      // A changed value not yet saved must not reach the file.
                      ClosedAt{"EditorWithUnsavedChange",
                               [](PtyProgram& run) {
                                   run.Send("2\r");
                                   if (!WaitForEditor(run)) return false;
                                   run.Send("R\rIC-7300\r");
                                   return run.WaitForTextAt(9, 33, "IC-7300") && WaitForEditor(run);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

struct Size {
    int rows;
    int columns;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.columns << " x " << size.rows; }

std::vector<std::u32string> Rows(const e2e::EmulatedScreen& screen) {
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
    Station station;
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenu(run));
    std::vector<std::u32string> expected = Rows(run.screen());
    expected[22][52] = U'9';   // the key typed while the terminal is small, echoed at (23, 53)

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

INSTANTIATE_TEST_SUITE_P(BelowTheScreen, SmallTerminal,
                         ::testing::Values(Size{20, 70}, Size{25, 79}, Size{24, 80}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

}  // namespace
}  // namespace qsl::faults
