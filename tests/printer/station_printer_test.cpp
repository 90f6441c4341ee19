// SPDX-License-Identifier: GPL-3.0-or-later
// Which printer the station uses: only a link whose target starts with
// "cups:" is a CUPS queue; every other LPT1 stays the line printer device.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "printer/station_printer.h"
#include "support/failure_text.h"
#include "support/station_dir.h"

namespace qsl {
namespace {

using namespace std::chrono_literals;

struct LinkCase {
    const char* name;
    const char* target;     // LPT1 links here
    const char* printedTo;  // the file that gets the bytes ("" none)
    const char* failure;    // the message of the document ("" none)
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class StationPrinterLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(StationPrinterLink, ChoosesTheDevice) {
    const LinkCase& c = GetParam();
    test::StationDir dir;
    dir.Write("out.prn", "");
    dir.Write("cups-out.prn", "");
    std::filesystem::create_symlink(c.target, dir.path() / "LPT1");

    StationPrinter printer({"LPT1"}, 2s);
    const std::string failure = test::FailureOf([&] { printer.PrintDocument("AB", DocumentFormat::Raw); });
    EXPECT_EQ(failure, c.failure);
    if (*c.printedTo != '\0') {
        EXPECT_EQ(dir.Read(c.printedTo), "AB");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, StationPrinterLink,
                         ::testing::Values(LinkCase{"plain_file", "out.prn", "out.prn", ""},
                                           LinkCase{"file_named_like_cups", "cups-out.prn", "cups-out.prn", ""},
                                           // A path that holds "cups:" further on is a path, and here a dangling one.
                                           LinkCase{"path_with_cups_later", "./cups:labels", "", "Device unavailable"}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qsl
