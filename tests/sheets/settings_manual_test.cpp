// SPDX-License-Identifier: GPL-3.0-or-later
// qslprint.conf(5) as man renders it: no warnings, the sections a reader
// looks for, and the built-in stocks as the program knows them.

#include <gtest/gtest.h>

#include <string>

#include "sheets/label_design.h"
#include "sheets/stock.h"
#include "support/run_command.h"

namespace qsl::sheets {
namespace {

TEST(SettingsManualPage, RendersWithoutWarningsAndListsTheBuiltInStocks) {
    const std::string page = std::string(QSL_MAN_DIR) + "/qslprint.conf.5";
    const test::CommandResult result =
        test::RunCommand({"/usr/bin/env", "MANWIDTH=80", "LC_ALL=C.UTF-8", "man", "--warnings", "-l", page});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "STOCKS", "FILES", "EXAMPLES", "COPYRIGHT", "SEE ALSO"})
        EXPECT_NE(result.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
    for (const Stock& stock : BuiltInStocks()) {
        std::string line = StockName(stock);
        line.append(19 - line.size(), ' ');
        line += stock.kind == StockKind::Roll ? "roll" : stock.paper;
        if (stock.kind == StockKind::Sheet) {
            line.append(31 - line.size(), ' ');
            line += std::to_string(LabelsPerPage(stock)) + " labels";
        }
        EXPECT_NE(result.out.find("       " + line), std::string::npos) << line << "\n" << result.out;
    }
    // Every field the settings take is named, as an item of its own.
    for (const FieldName& field : kFieldNames)
        EXPECT_NE(result.out.find("\n              " + std::string(field.name) + " "), std::string::npos) << field.name;
}

}  // namespace
}  // namespace qsl::sheets
