// SPDX-License-Identifier: GPL-3.0-or-later
// The next free label of the sheet in the printer, as the programs keep it
// in the station directory.

#include "sheets/next_label.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "support/station_dir.h"

namespace qsl::sheets {
namespace {

const Stock& Named(const char* name) { return *FindBuiltInStock(name); }

TEST(NextLabel, IsKeptForItsStockAndStartsAtOneOtherwise) {
    test::StationDir dir;
    const Stock& l7160 = Named("Avery L7160");
    EXPECT_EQ(ReadNextLabel(".", l7160), 1);  // nothing kept yet
    SaveNextLabel(".", l7160, 7);
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "7 Avery L7160\n");
    EXPECT_EQ(ReadNextLabel(".", l7160), 7);
    EXPECT_EQ(ReadNextLabel(dir.path().string(), l7160), 7);
    // Another stock is another sheet.
    EXPECT_EQ(ReadNextLabel(".", Named("Avery 5160")), 1);
    // The name as a person writes it.
    dir.Write("NEXTLABEL.DTA", "21 avery-l7160\n");
    EXPECT_EQ(ReadNextLabel(".", l7160), 21);
    // A position past the sheet's labels is on no sheet of it.
    dir.Write("NEXTLABEL.DTA", "22 Avery L7160\n");
    EXPECT_EQ(ReadNextLabel(".", l7160), 1);
    SaveNextLabel(".", Named("Avery 5160"), 30);
    EXPECT_EQ(ReadNextLabel(".", Named("Avery 5160")), 30);
}

TEST(NextLabel, AFileTheProgramsDidNotWriteIsNamedNotGuessed) {
    test::StationDir dir;
    const Stock& l7160 = Named("Avery L7160");
    constexpr const char* kNotOurs = "NEXTLABEL.DTA: not a next-label file (qslprint --next-label N sets it)";
    for (const char* text : {"", "\n", "seven Avery L7160\n", "0 Avery L7160\n", "-3 Avery L7160\n", "7\n", "7 \n",
                             "7Avery L7160\n", "99999999999 Avery L7160\n", "7 Avery\rL7160\n", "7 A\n8 B\n"}) {
        dir.Write("NEXTLABEL.DTA", text);
        EXPECT_EQ(test::FailureOf([&] { ReadNextLabel(".", l7160); }), kNotOurs) << text;
    }
    dir.Write("NEXTLABEL.DTA", std::string(2000, '7'));
    EXPECT_EQ(test::FailureOf([&] { ReadNextLabel(".", l7160); }), "NEXTLABEL.DTA: not a next-label file");
    std::filesystem::remove("NEXTLABEL.DTA");
    std::filesystem::create_directory("NEXTLABEL.DTA");
    EXPECT_EQ(test::FailureOf([&] { ReadNextLabel(".", l7160); }), "NEXTLABEL.DTA: not a plain file");
    EXPECT_EQ(test::FailureOf([&] { SaveNextLabel(".", l7160, 2); }), "NEXTLABEL.DTA: not a plain file");
}

// The labels a job took, as a message names them, read back from what the
// run wrote; a text it did not write is shown as it is.
TEST(NextLabel, TheLabelsAJobTookAreNamedByTheirPositions) {
    const Stock& l7160 = Named("Avery L7160");
    const struct {
        int start, next;
        const char* text;
    } cases[] = {
        {3, 4, "label 3 of Avery L7160"},
        {3, 6, "labels 3 to 5 of Avery L7160"},
        {20, 5, "labels of Avery L7160 from label 20 to label 4 of a later sheet"},
        {20, 1, "labels of Avery L7160 from label 20 to a sheet's end"},
        {7, 7, "labels of Avery L7160 from label 7 to label 6 of a later sheet"},
        {1, 1, "whole sheets of Avery L7160"},
    };
    for (const auto& c : cases) EXPECT_EQ(TakenLabelsText(TakenLabels(l7160, c.start, c.next)), c.text) << c.start;
    for (const char* text : {"", "3", "3 5", "x 5 Avery L7160\n", "0 5 Avery L7160\n", "3 0 Avery L7160\n"})
        EXPECT_EQ(TakenLabelsText(text), text) << text;
}

}  // namespace
}  // namespace qsl::sheets
