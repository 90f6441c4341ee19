// SPDX-License-Identifier: GPL-3.0-or-later
// What the installed tools do when their output cannot go where they were
// told: a standard output that fails is an error with a reason, an output
// that is the tool's own input is refused and left as it was, and a file
// output is replaced whole by the safe save.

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

// qslpreview LPT1 -o LPT1 would put the picture in place of the printer
// bytes; qslscreen decompile X X the source in place of the picture.
TEST(FailedOutput, AnOutputThatIsTheInputIsRefused) {
    test::StationDir dir;
    const std::string printed = "\x1bx1\x1b~1\x0e* *  Q1XYZ  * *\r\n";
    dir.Write("LPT1", printed);
    ASSERT_EQ(::symlink("LPT1", dir.File("lpt.lnk").c_str()), 0);
    dir.Write("scr2.ovr", test::StationDir::Picture('2'));
    const std::string source = "not yet a picture source\n";
    dir.Write("scr2.txt", source);
    ASSERT_EQ(::link(dir.File("scr2.txt").c_str(), dir.File("source.hard").c_str()), 0);
    const std::string preview = std::string("'") + QSLPREVIEW_BINARY + "' ";
    const std::string screen = std::string("'") + QSLSCREEN_BINARY + "' ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {preview + "LPT1 -o LPT1", "qslpreview: -o LPT1: is the input file, not overwritten"},
        {preview + "LPT1 -o lpt.lnk", "qslpreview: -o lpt.lnk: is the input file, not overwritten"},
        {preview + "-o ./LPT1 < LPT1", "qslpreview: -o ./LPT1: is the input file, not overwritten"},
        {screen + "decompile scr2.ovr scr2.ovr", "qslscreen: scr2.ovr: is the input file, not overwritten"},
        {screen + "compile scr2.txt source.hard", "qslscreen: source.hard: is the input file, not overwritten"},
    };
    for (const auto& [command, message] : cases) {
        SCOPED_TRACE(command);
        const test::CommandResult run = Shell(command, dir);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, message + "\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(dir.Read("LPT1"), printed);
    EXPECT_EQ(dir.Read("scr2.ovr"), test::StationDir::Picture('2'));
    EXPECT_EQ(dir.Read("scr2.txt"), source);
    // Another name is a fine output.
    EXPECT_EQ(Shell(preview + "LPT1 -o labels.svg", dir).status, 0);
    EXPECT_EQ(Shell(screen + "decompile scr2.ovr scr2.src", dir).status, 0);
}

// The old file goes only once the new one is whole on the disk: a new file
// is renamed over it, so another name of the old one keeps it as it was.
// A device is written into, and a full one is an error with its reason.
TEST(FailedOutput, AFileOutputIsReplacedWholeAndAFullDeviceIsAnError) {
    test::StationDir dir;
    dir.Write("LPT1", "\x1bx1\x1b~1\x0e* *  Q1XYZ  * *\r\n");
    dir.Write("scr2.ovr", test::StationDir::Picture('2'));
    const std::string preview = std::string("'") + QSLPREVIEW_BINARY + "' LPT1 -o ";
    const std::string screen = std::string("'") + QSLSCREEN_BINARY + "' decompile scr2.ovr ";
    for (const auto& [tool, output] : {std::pair{preview, "labels.svg"}, std::pair{screen, "scr2.src"}}) {
        SCOPED_TRACE(tool + output);
        dir.Write(output, "old");
        ASSERT_EQ(::link(dir.File(output).c_str(), dir.File(std::string(output) + ".old").c_str()), 0);
        const test::CommandResult run = Shell(tool + output, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(dir.Read(std::string(output) + ".old"), "old");
        EXPECT_NE(dir.Read(output), "old");
        EXPECT_FALSE(dir.Read(output).empty());
    }
    const std::vector<std::pair<std::string, std::string>> full = {
        {preview + "/dev/full", "qslpreview: /dev/full: No space left on device"},
        {screen + "/dev/full", "qslscreen: /dev/full: No space left on device"},
    };
    for (const auto& [command, message] : full) {
        SCOPED_TRACE(command);
        const test::CommandResult run = Shell(command, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, message + "\n");
    }
}

}  // namespace
}  // namespace qsl
