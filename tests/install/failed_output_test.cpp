// What the installed tools do when their output cannot go where they were
// told: a standard output that fails is an error with a reason, and an
// output that is the tool's own input is refused and left as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/station_dir.h"

namespace qsl {
namespace {

test::CommandResult Shell(const std::string& command, const test::StationDir& dir) {
    return test::RunCommand({"/bin/sh", "-c", command}, dir.path().string());
}

TEST(FailedOutput, HelpAndVersionToAStandardOutputThatFailsIsAnError) {
    test::StationDir dir;
    struct Redirect {
        const char* shell;
        const char* reason;
    };
    for (const char* tool : {QSLPRINT_BINARY, QSLADIF_BINARY, QSLPREVIEW_BINARY, QSLSCREEN_BINARY}) {
        const std::string name = std::string(tool).substr(std::string(tool).rfind('/') + 1);
        for (const char* option : {"--help", "--version"}) {
            for (const Redirect& redirect :
                 {Redirect{">/dev/full", "No space left on device"}, Redirect{">&-", "Bad file descriptor"}}) {
                SCOPED_TRACE(name + " " + option + " " + redirect.shell);
                const test::CommandResult run =
                    Shell(std::string("'") + tool + "' " + option + " " + redirect.shell, dir);
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, name + ": standard output: " + redirect.reason + "\n");
            }
        }
    }
}

}  // namespace
}  // namespace qsl
