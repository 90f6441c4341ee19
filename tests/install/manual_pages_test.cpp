// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages as man renders them: no warnings, and every section a
// reader looks for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_command.h"

namespace qsl {
namespace {

class ManualPage : public ::testing::TestWithParam<const char*> {};

TEST_P(ManualPage, RendersWithoutWarningsAndHasItsSections) {
    const std::string page = std::string(QSL_MAN_DIR) + "/" + GetParam() + ".1";
    const test::CommandResult result =
        test::RunCommand({"/usr/bin/env", "MANWIDTH=80", "LC_ALL=C.UTF-8", "man", "--warnings", "-l", page});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "") << page;
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS", "EXAMPLES", "COPYRIGHT", "SEE ALSO"})
        EXPECT_NE(result.out.find("\n" + std::string(section) + "\n"), std::string::npos) << page << ": " << section;
    EXPECT_NE(result.out.find("GNU GPL version 3 or later"), std::string::npos) << page;
    // The page names the directory this build installs the pictures into.
    EXPECT_NE(result.out.find(QSL_PICTURE_DIR), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Tools, ManualPage, ::testing::Values("qslprint", "qslpreview", "qslscreen", "qsladif"));

}  // namespace
}  // namespace qsl
