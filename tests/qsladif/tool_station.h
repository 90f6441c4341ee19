// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif run in a station directory of a test's own, with Tom's profile:
// its exit status, what it wrote on standard output and standard error, and
// the columns of --list's rows.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "qsladif/qsladif_tool.h"
#include "support/profile_line.h"
#include "support/station_dir.h"

namespace qsl::qsladif::test {

class ToolStation : public ::testing::Test {
protected:
    ToolStation() { dir_.Write("INFO.DTA", qsl::test::ProfileLine("Tom", "Q9ABC", "100 W", "beam")); }

    // qsladif with `args`, in this station.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--station", dir_.path().string()});
        out_.str("");
        err_.str("");
        return qsladif::Run(args, out_, err_);
    }

    // Of each row of --list that the last run wrote, `width` characters
    // from the CALL column on, without the blanks after them.
    std::vector<std::string> ListedFromCall(std::size_t width) const {
        constexpr std::size_t kCallColumn = 18;
        std::vector<std::string> rows;
        std::istringstream lines(out_.str());
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::string row = line.substr(kCallColumn, width);
            while (row.ends_with(' ')) row.pop_back();
            rows.push_back(row);
        }
        return rows;
    }

    qsl::test::StationDir dir_;
    std::ostringstream out_, err_;
};

}  // namespace qsl::qsladif::test
