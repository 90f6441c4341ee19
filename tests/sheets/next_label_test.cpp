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

}  // namespace
}  // namespace qsl::sheets
