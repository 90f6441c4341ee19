// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/stock.h"

#include <gtest/gtest.h>

namespace qsl::sheets {
namespace {

// Checks that a stock is found by its brand and part however they are written, and that every
// label position lands where its layout puts it. StockKey reduces a name to lower-case words
// joined by single hyphens, and the lookups are compared through that key. Positions run from 1 to
// LabelsPerPage, and LabelBox turns each one into a place on the page.
TEST(StockName, NamesAreEqualWhateverTheirCaseAndSeparators) {
    struct Case {
        const char* name;
        const char* key;
    };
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
        ASSERT_NE(stock, nullptr) << name;
        // Comparing keys proves that the right stock came back without repeating its exact
        // spelling.
        EXPECT_EQ(StockKey(StockName(*stock)), StockKey(name));
    }
    // The addresses are compared: the strip is one shared object, although it is not among
    // BuiltInStocks.
    EXPECT_EQ(FindBuiltInStock("Strip"), &StripStock());
    EXPECT_EQ(FindBuiltInStock("Avery"), nullptr);
    EXPECT_EQ(FindBuiltInStock("L7160"), nullptr);  // the brand belongs to the name
    EXPECT_EQ(FindBuiltInStock("Avery L716"), nullptr);
}

TEST(StockName, EveryBuiltInStockHasItsLabelsOnItsPage) {
    ASSERT_EQ(BuiltInStocks().size(), 10u);
    for (const Stock& stock : BuiltInStocks()) {
        SCOPED_TRACE(StockName(stock));
        EXPECT_NE(stock.kind, StockKind::Strip);
        EXPECT_GT(stock.margin, 0);
        for (int position = 1; position <= LabelsPerPage(stock); ++position) {
            const Box box = LabelBox(stock, position);
            // The hundredth allows for rounding where sizes given in other units are converted, so
            // labels that end right at the page edge still pass.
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
    // Each layout gives columns, rows, the first label's x and y, then the steps across and down.
    // The first takes positions 1 to 3, so position 6 is the third label of the second: column 0
    // of row 1, at x 30 and y 100 + 40 = 140.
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
    EXPECT_NEAR(roll.pageWidth, Mm(90), 1e-9);  // across the label's length
    EXPECT_NEAR(roll.pageHeight, Mm(29), 1e-9);
}

}  // namespace
}  // namespace qsl::sheets
