// SPDX-License-Identifier: GPL-3.0-or-later
// A whole batch through a real terminal: 50 contacts keyed at once reach the
// batch-full prompt, whose answer decides between the menu and printing.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "e2e/station_fixture.h"
#include "text/color.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;

using LoggingTest = StationFixture;

// Only a capital N goes back without printing; a lower-case n prints all 50.
TEST_F(LoggingTest, FullBatchAsksToContinueAndPrintsUnlessToldN) {
    for (const std::string_view answer : {"N", "n"}) {
        SCOPED_TRACE(std::string("answer ") + std::string(answer));
        dir.Write("LPT1", "");
        PtyProgram& run = StartAtMenu();
        ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));

        std::string expected(kPrinterSetUp);
        std::string keys;
        for (int slot = 1; slot <= 50; ++slot) {
            const std::string callsign = "Q1S" + std::to_string(slot);
            const std::string time = std::to_string(1000 + slot);
            const char card = slot % 2 == 0 ? 'T' : 'p';
            keys += ContactKeys(callsign, time, "59", card, slot % 3 == 0 ? 'y' : 'Y');
            expected +=
                LabelBytes({callsign, "03-III-89", "14.205", "SSB", time, "59", kDefaultPhrases[card == 'T' ? 1 : 0]});
            if (slot % 10 == 0) {
                run.Send(keys);
                keys.clear();
            }
        }
        ASSERT_TRUE(run.WaitForTextAt(20, 33, "CONTINUE Y/N ?", 60s)) << Dump(run);
        EXPECT_TRUE(run.screen().Find("THE BATCH IS FULL"));
        EXPECT_EQ(run.screen().Foreground(20, 33), kYellow);
        EXPECT_EQ(run.screen().cursor().column, 47);
        EXPECT_EQ(Printed(), "");

        run.Send(std::string(answer) + "\r");
        ASSERT_TRUE(WaitForMenu(run, 30s)) << Dump(run);
        EXPECT_EQ(Printed(), answer == "N" ? std::string() : expected);
    }
}

}  // namespace
}  // namespace qsl::e2e
