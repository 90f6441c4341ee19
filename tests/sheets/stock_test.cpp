// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/stock.h"

#include <gtest/gtest.h>

namespace qsl::sheets {
namespace {

// Checks how label stocks are named, looked up, laid out on a page and named to a print job. The
// naming tests reduce spellings to one key and find built-in stocks by it. The geometry tests
// number labels from 1, turn each position into a box, and hold the boxes against the page edge
// and each other. The placement and media tests mostly start from one A4 sheet built by a helper,
// or from a built-in stock, and compare exact texts, where an empty text means no problem.
TEST(StockName, NamesAreEqualWhateverTheirCaseAndSeparators) {
    struct Case {
        const char* name;
        const char* key;
    };
    // Letters are lowered, and a run of blanks, tabs, underscores or dashes becomes one dash, with
    // none left at the ends: "  Avery \t L7160 " gives avery-l7160. Other signs stay, so BC#11
    // keeps its #.
    for (const Case& c :
         {Case{"Avery L7160", "avery-l7160"}, Case{"avery-l7160", "avery-l7160"}, Case{"AVERY_L7160", "avery-l7160"},
          Case{"  Avery \t L7160 ", "avery-l7160"}, Case{"Brother DK-11201", "brother-dk-11201"},
          Case{"brother dk 11201", "brother-dk-11201"}, Case{"Online Labels OL320", "online-labels-ol320"},
          Case{"Herma BC#11", "herma-bc#11"}, Case{"strip", "strip"}, Case{"", ""}})
        EXPECT_EQ(StockKey(c.name), c.key) << c.name;
}

TEST(StockName, BuiltInStocksAreFoundByBrandAndPart) {
    for (const char* name : {"Avery L7160", "avery-l7160", "AVERY l7160", "Avery 5160", "zweckform 3474",
                             "Zweckform-3475", "Brother DK-11201", "brother dk 11209"}) {
        const Stock* stock = FindBuiltInStock(name);
        // A hard stop, since the next line dereferences the pointer.
        ASSERT_NE(stock, nullptr) << name;
        // Compared as keys, because the stock's own spelling may differ from the one searched for.
        EXPECT_EQ(StockKey(StockName(*stock)), StockKey(name));
    }
    // Compares addresses: the lookup must hand out the one shared strip object, although it is not
    // in the built-in list.
    EXPECT_EQ(FindBuiltInStock("Strip"), &StripStock());
    EXPECT_EQ(FindBuiltInStock("Avery"), nullptr);
    EXPECT_EQ(FindBuiltInStock("L7160"), nullptr);  // the brand belongs to the name
    // A name that is only the start of a part number must not match.
    EXPECT_EQ(FindBuiltInStock("Avery L716"), nullptr);
}

TEST(StockName, EveryBuiltInStockHasItsLabelsOnItsPage) {
    // Adding or removing a built-in stock means changing this count.
    ASSERT_EQ(BuiltInStocks().size(), 10u);
    for (const Stock& stock : BuiltInStocks()) {
        SCOPED_TRACE(StockName(stock));
        EXPECT_NE(stock.kind, StockKind::Strip);
        EXPECT_GT(stock.margin, 0);
        for (int position = 1; position <= LabelsPerPage(stock); ++position) {
            const Box box = LabelBox(stock, position);
            // The 0.01 allows for rounding where labels run right up to the page edge.
            EXPECT_GE(box.x, -0.01);
            EXPECT_GE(box.y, -0.01);
            EXPECT_LE(box.x + box.width, stock.pageWidth + 0.01) << position;
            EXPECT_LE(box.y + box.height, stock.pageHeight + 0.01) << position;
        }
    }
    EXPECT_EQ(LabelsPerPage(StripStock()), 0);
}

TEST(LabelBox, LabelsGoAcrossEachRowThenDownAndLayoutsFollowInTheirOrder) {
    // Two layouts: a row of three small labels at the top, then two rows of two.
    Stock stock;
    stock.kind = StockKind::Sheet;
    stock.labelWidth = 50;
    stock.labelHeight = 20;
    // Each layout is columns, rows, first x, first y, x pitch, y pitch. The first holds positions
    // 1 to 3, so position 6 is the third label of the second layout: column 0, row 1, at x 30 and
    // y 100 + 40 = 140.
    stock.layouts = {{3, 1, 10, 5, 60, 0}, {2, 2, 30, 100, 70, 40}};
    ASSERT_EQ(LabelsPerPage(stock), 7);
    struct Case {
        int position;
        double x, y;
    };
    for (const Case& c : {Case{1, 10, 5}, Case{2, 70, 5}, Case{3, 130, 5}, Case{4, 30, 100}, Case{5, 100, 100},
                          Case{6, 30, 140}, Case{7, 100, 140}}) {
        const Box box = LabelBox(stock, c.position);
        EXPECT_DOUBLE_EQ(box.x, c.x) << c.position;
        EXPECT_DOUBLE_EQ(box.y, c.y) << c.position;
        EXPECT_DOUBLE_EQ(box.width, 50);
        EXPECT_DOUBLE_EQ(box.height, 20);
    }
}

TEST(LabelBox, ARollLabelFillsItsOwnPage) {
    const Stock& roll = *FindBuiltInStock("Brother DK-11201");
    EXPECT_EQ(roll.kind, StockKind::Roll);
    EXPECT_EQ(LabelsPerPage(roll), 1);
    const Box box = LabelBox(roll, 1);
    EXPECT_DOUBLE_EQ(box.x, 0);
    EXPECT_DOUBLE_EQ(box.y, 0);
    EXPECT_DOUBLE_EQ(box.width, roll.pageWidth);
    EXPECT_DOUBLE_EQ(box.height, roll.pageHeight);
    // The page lies on its side, 90 mm wide and 29 mm high, though the media is named 29x90.
    EXPECT_NEAR(roll.pageWidth, Mm(90), 1e-9);  // across the label's length
    EXPECT_NEAR(roll.pageHeight, Mm(29), 1e-9);
}

}  // namespace
}  // namespace qsl::sheets

namespace qsl::sheets {
namespace {

// A sheet of A4 with one layout of 60 x 30 mm labels.
Stock A4Of(LabelLayout layout) {
    Stock stock;
    stock.brand = "Test";
    stock.part = "T1";
    stock.kind = StockKind::Sheet;
    stock.pageWidth = Mm(210);
    stock.pageHeight = Mm(297);
    stock.labelWidth = Mm(60);
    stock.labelHeight = Mm(30);
    stock.margin = Mm(2);
    stock.layouts = {layout};
    return stock;
}

TEST(Placement, LabelsOffThePageOrOnOnePlaceAreNamed) {
    struct Case {
        const char* what;
        std::vector<LabelLayout> layouts;
        const char* problem;
    };
    // The first label in order that breaks a rule is named. With a 75 mm pitch, label 3 starts at
    // 10 + 150 = 160 mm and ends at 220, beyond the 210 mm page. With rows 25 mm apart, label 3
    // opens the second row and overlaps the 30 mm high label 1 by 5 mm. Label numbers run on
    // across layouts, so the second layout's first label is also 3.
    const std::vector<Case> cases = {
        {"edge to edge", {{3, 9, Mm(15), Mm(13.5), Mm(60), Mm(30)}}, ""},
        {"a template's rounding, under 1 mm", {{3, 1, Mm(-0.5), 0, Mm(70.3), 0}}, ""},
        {"a pitch a column too wide", {{3, 2, Mm(10), Mm(10), Mm(75), Mm(30)}}, "label 3 lies off the page"},
        {"x0 of 500 mm", {{1, 1, Mm(500), 0, 0, 0}}, "label 1 lies off the page"},
        {"above the page", {{1, 2, Mm(10), Mm(-5), 0, Mm(40)}}, "label 1 lies off the page"},
        {"rows closer than a label", {{2, 3, Mm(10), Mm(10), Mm(70), Mm(25)}}, "labels 1 and 3 lie on one place"},
        {"two layouts at one place",
         {{1, 2, Mm(10), Mm(10), 0, Mm(30)}, {1, 2, Mm(10), Mm(10), 0, Mm(30)}},
         "labels 1 and 3 lie on one place"},
    };
    for (const Case& c : cases) {
        Stock stock = A4Of(c.layouts.front());
        // The helper takes a single layout, so the full list replaces it here.
        stock.layouts = c.layouts;
        EXPECT_EQ(PlacementProblem(stock), c.problem) << c.what;
    }
    for (const Stock& stock : BuiltInStocks()) EXPECT_EQ(PlacementProblem(stock), "") << StockName(stock);
}

TEST(Placement, AnOffsetMayMoveALabelButNotItsTextOffThePage) {
    const Stock& l7160 = *FindBuiltInStock("Avery L7160");
    const Stock& z3474 = *FindBuiltInStock("Zweckform 3474");  // edge to edge, 5 mm margin
    struct Case {
        const Stock& stock;
        double x, y;
        const char* problem;
    };
    // Here the text area inside the margin counts, not the label's edge. On Zweckform 3474 a shift
    // of -4.9 mm leaves the text 0.1 mm on the page, while 5.25 mm pushes the right-hand column
    // 0.25 mm over, and label 3 is the first in that column.
    for (const Case& c :
         {Case{l7160, 0, 0, ""}, Case{l7160, -8, 10, ""},
          Case{l7160, 0, 50, "offset 0, 50 mm puts label 19 off the page of Avery L7160"},
          Case{l7160, -9.5, 0, "offset -9.5, 0 mm puts label 1 off the page of Avery L7160"}, Case{z3474, -4.9, 0, ""},
          Case{z3474, 5.25, 0, "offset 5.25, 0 mm puts label 3 off the page of Zweckform 3474"}})
        EXPECT_EQ(OffsetProblem(c.stock, c.x, c.y), c.problem) << StockName(c.stock) << " " << c.x << "," << c.y;
}

TEST(MediaName, APrintJobNamesThePaperOrTheRollsSize) {
    // The page stays A4 in size, so the expected legal name shows that the paper's name wins over
    // the measurements.
    Stock legal = A4Of({1, 1, 0, 0, 0, 0});
    legal.paper = "US Legal";
    Stock odd = A4Of({1, 1, 0, 0, 0, 0});
    odd.paper = "";
    odd.pageWidth = Mm(100);
    odd.pageHeight = Mm(150.5);
    // A copy, so that turning it leaves the shared built-in stock as it is.
    Stock turned = *FindBuiltInStock("Brother DK-11201");
    TurnPage(turned);
    struct Case {
        const Stock& stock;
        const char* media;
    };
    // Custom sizes are named with the shorter side first, which is why the roll has the same name
    // before and after turning. Strip stock has no page and so no media name.
    for (const Case& c : {Case{*FindBuiltInStock("Avery L7160"), "iso_a4_210x297mm"},
                          Case{*FindBuiltInStock("Avery 5160"), "na_letter_8.5x11in"}, Case{legal, "na_legal_8.5x14in"},
                          Case{odd, "custom_100x150.5mm_100x150.5mm"},
                          Case{*FindBuiltInStock("Brother DK-11201"), "custom_29x90mm_29x90mm"},
                          Case{turned, "custom_29x90mm_29x90mm"}, Case{StripStock(), ""}})
        EXPECT_EQ(MediaName(c.stock), c.media) << StockName(c.stock);
}

}  // namespace
}  // namespace qsl::sheets
