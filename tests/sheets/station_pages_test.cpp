// SPDX-License-Identifier: GPL-3.0-or-later
// A station's setup at each run: its settings read anew, the page library
// loaded only for pages, the stock from the settings or from the run.

#include "sheets/station_pages.h"

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "support/station_dir.h"

namespace qsl::sheets {
namespace {

using test::FailureOf;

// No template directory of the user's: the tests do not read the home's.
const TemplateDirectories kNoTemplates;

TEST(StationPages, AStripStationNeverLoadsTheLibrary) {
    test::StationDir dir;
    StationPages pages(".", kNoTemplates, "/nonexistent/libqslsheets.so");
    EXPECT_EQ(pages.Prepare().stock.kind, StockKind::Strip);  // no qslprint.conf
    dir.Write("qslprint.conf", "stock = Strip\noffset = 1, 2\n");
    EXPECT_EQ(pages.Prepare().stock.kind, StockKind::Strip);
    EXPECT_EQ(pages.Prepare("strip").stock.kind, StockKind::Strip);
    // A page stock needs the library, and says so when it cannot be had.
    dir.Write("qslprint.conf", "stock = Avery L7160\n");
    EXPECT_TRUE(FailureOf([&] { pages.Prepare(); }).starts_with("The page library cannot be loaded: "));
}

TEST(StationPages, ThePagesOfTheSettingsAsTheyStandAtEachRun) {
    test::StationDir dir;
    StationPages pages(".", kNoTemplates);
    dir.Write("qslprint.conf", "stock = avery l7160\noffset = 0.5, -1\n");
    StationSetup setup = pages.Prepare();
    EXPECT_EQ(setup.stock.kind, StockKind::Sheet);
    EXPECT_EQ(StockName(setup.stock), "Avery L7160");
    EXPECT_EQ(setup.offsetXMm, 0.5);
    EXPECT_EQ(setup.offsetYMm, -1);
    const PageRun run = setup.RunOf({PageLabel{}, PageLabel{}}, 20);
    EXPECT_EQ(run.startPosition, 20);
    EXPECT_EQ(run.labels.size(), 2u);
    EXPECT_EQ(run.offsetXMm, 0.5);
    EXPECT_EQ(setup.Outline().offsetYMm, -1);

    // The offset changed after an outline page holds at the next run.
    dir.Write("qslprint.conf", "stock = avery l7160\noffset = 1.5, 0\n");
    EXPECT_EQ(pages.Prepare().offsetXMm, 1.5);
    // A stock named for the run stands in for the settings' own.
    EXPECT_EQ(StockName(pages.Prepare("Brother DK-11209").stock), "Brother DK-11209");
    EXPECT_EQ(pages.Prepare("Brother DK-11209").offsetXMm, 1.5);
    EXPECT_EQ(pages.Prepare("STRIP").stock.kind, StockKind::Strip);
}

TEST(StationPages, WhatTheSettingsCannotTakeIsOneMessageNamingTheLine) {
    test::StationDir dir;
    StationPages pages(".", kNoTemplates);
    struct Case {
        const char* settings;
        const char* message;
    };
    for (const Case c : {Case{"stok = Avery L7160\n", "qslprint.conf:1: unknown key \"stok\""},
                         Case{"# sheets\nstock = Avery L9999\n", "qslprint.conf:2: unknown stock \"Avery L9999\""},
                         Case{"stock = strip\noffset = 99, 0\n",
                              "qslprint.conf:2: bad offset \"99, 0\" (X,Y in mm, each -50 to 50)"}}) {
        dir.Write("qslprint.conf", c.settings);
        EXPECT_EQ(FailureOf([&] { pages.Prepare(); }), c.message) << c.settings;
    }
    dir.Write("qslprint.conf", "stock = Avery L7160\n");
    EXPECT_EQ(FailureOf([&] { pages.Prepare("Avery L9999"); }), "unknown stock \"Avery L9999\"");
}

}  // namespace
}  // namespace qsl::sheets
