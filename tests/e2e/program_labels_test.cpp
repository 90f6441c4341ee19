// SPDX-License-Identifier: GPL-3.0-or-later
// Label runs and the alignment grid through a real terminal, with LPT1 a
// regular file in the station directory that collects the printer's bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "e2e/station_fixture.h"
#include "text/color.h"

namespace qsl::e2e {
namespace {

using LabelsTest = StationFixture;

TEST_F(LabelsTest, OneContactPrintsTheWorkedExampleByteForByte) {
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));
    run.Send(ContactKeys("Q1XYZ", "1423", "59", 'P', 'Y') + "P\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    const std::string& expected = kWorkedExampleBytes;
    // Checks the expected constant itself first, so that a damaged example is not taken for a
    // printing fault.
    ASSERT_EQ(expected.size(), 215u);
    EXPECT_EQ(Printed(), expected);
}

// A rejected attempt is keyed again in the same slot; the slot that takes
// the print command is not printed.
TEST_F(LabelsTest, PrintAtSlotEightPrintsTheSevenBeforeItInOrder) {
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "12-VI-24", "7.074", "CW"));
    // The final N rejects this attempt, so none of its values go into the expected bytes. The
    // first pass of the loop then fills the same slot.
    std::string keys = ContactKeys("Q1BAD", "0000", "11", 'T', 'N');
    std::string expected(kPrinterSetUp);
    for (int slot = 1; slot <= 7; ++slot) {
        const std::string callsign = "Q" + std::to_string(slot) + "AB";
        // Every slot gets values of its own, so a swapped or repeated label shows: slot 3 is Q3AB
        // at 0315 with report 539. Even slots type a lower-case t and expect the second phrase,
        // odd ones the first.
        const std::string time = "0" + std::to_string(slot) + "15";
        const std::string report = std::to_string(50 + slot) + "9";
        const bool thanks = slot % 2 == 0;
        keys += ContactKeys(callsign, time, report, thanks ? 't' : 'P', 'Y');
        expected += LabelBytes({callsign, "12-VI-24", "7.074", "CW", time, report, kDefaultPhrases[thanks ? 1 : 0]});
    }
    // This P answers the eighth callsign prompt, so seven labels are due.
    run.Send(keys + "P\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    EXPECT_EQ(Printed(), expected);
}

TEST_F(LabelsTest, AlignmentGridPrintedAsOftenAsAsked) {
    PtyProgram& run = StartAtMenu();
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment (Y/[N]) ? ")) << Dump(run);
    const EmulatedScreen& screen = run.screen();
    EXPECT_TRUE(screen.TextAt(4, 32, "Label Alignment"));
    EXPECT_TRUE(screen.TextAt(6, 12, "Please load your labels now if you have not done so yet."));
    for (const auto& [row, column] : {std::pair{4, 32}, std::pair{6, 12}, std::pair{8, 24}}) {
        EXPECT_EQ(screen.Foreground(row, column), kYellow);
        EXPECT_EQ(screen.Background(row, column), kBlack);
    }
    // The prompt starts at column 24 and is 33 characters long with its trailing blank, so input
    // begins at 24 + 33 = 57.
    EXPECT_EQ(screen.cursor().column, 57);

    // One grid is five lines of 35 X and an empty line, 5 * 37 + 2 = 187 bytes with the line ends.
    std::string grid;
    for (int row = 0; row < 5; ++row) grid += std::string(35, 'X') + "\r\n";
    grid += "\r\n";
    run.Send("y\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 25, "Run Alignment Again (Y/[N]) ? ")) << Dump(run);
    // The new prompt starts one column further right than the old one, so the P of "Proceed" in
    // column 24 would stay if the row were not cleared.
    EXPECT_EQ(screen.RowText(8).substr(0, 24), std::string(24, ' '));
    EXPECT_TRUE(screen.TextAt(4, 32, "Label Alignment"));
    EXPECT_EQ(Printed(), grid);

    // LPT1 collects the grids one after another, so the comparison below includes the one already
    // printed.
    run.Send("Y\rY\rY\rN\r");  // three repeats: four grids in all
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    EXPECT_EQ(Printed(), grid + grid + grid + grid);
}

TEST_F(LabelsTest, NoPrinterShowsDeviceUnavailableAndGoesBackToTheMenu) {
    for (const char* device : {"/dev/lp0", "/dev/usb/lp0"}) {
        if (std::filesystem::exists(device)) GTEST_SKIP() << device << " exists: the program would print there";
    }
    // Has to come before the start, so that the program finds no LPT1 to print into.
    dir.Remove("LPT1");
    PtyProgram& run = StartAtMenu();
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment")) << Dump(run);
    run.Send("y\r");
    constexpr std::string_view kMessage = "Device unavailable - press any key";
    ASSERT_TRUE(run.WaitForTextAt(25, 1, kMessage)) << Dump(run);
    EXPECT_EQ(run.screen().Foreground(25, 1), kWhite);
    EXPECT_EQ(run.screen().Background(25, 1), kRed);
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    // The failed print must not leave a new plain file named LPT1, which a later run would take
    // for the printer.
    EXPECT_FALSE(dir.Exists("LPT1"));
}

}  // namespace
}  // namespace qsl::e2e
