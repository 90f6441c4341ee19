// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of the three installed tools: --help and --version answer
// on standard output, anything else is a usage error, and none of them
// touches the terminal or a file of the station directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/pty/pty_program.h"
#include "support/run_command.h"
#include "support/station_dir.h"

namespace qsl {
namespace {

// Runs each installed tool with a given argument list and compares its exit status and both output
// streams with what is expected. The table-driven test takes one CommandCase per run and matches
// the streams by their beginnings, while the version test compares standard output in full. The
// last test starts qslprint on a pseudo-terminal, where terminal control bytes would show up in
// the captured output. Each run gets a StationDir of its own, which must outlive the command
// because the first and last tests look into it afterwards.
struct CommandCase {
    const char* name;
    std::vector<std::string> argv;
    int status;
    std::string outStart;  // standard output starts with this
    std::string errStart;  // standard error starts with this
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

const std::string kVersion = QSL_VERSION;

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, AnswersWithoutTouchingTheStation) {
    const CommandCase& c = GetParam();
    test::StationDir dir;
    const test::CommandResult result = test::RunCommand(c.argv, dir.path().string());
    // EXPECT rather than ASSERT, so a wrong status still lets the checks of both streams report.
    EXPECT_EQ(result.status, c.status) << result.err;
    // substr stops at the end of a shorter string, so output that is too short fails the
    // comparison instead of throwing. For "usage: qslprint" the first 15 characters are compared.
    EXPECT_EQ(result.out.substr(0, c.outStart.size()), c.outStart) << result.out;
    EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << result.err;
    // An empty prefix matches any output, so an empty field needs this second check to mean that
    // the stream stays silent.
    if (c.outStart.empty()) {
        EXPECT_EQ(result.out, "");
    }
    if (c.errStart.empty()) {
        EXPECT_EQ(result.err, "");
    }
    // A usage error of qslprint is one line.
    if (c.status == 2 && c.argv[0] == QSLPRINT_BINARY) {
        EXPECT_EQ(result.err, "usage: qslprint [--help | --version | --next-label N]\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the station directory was written";
}

// The lambda at the end turns each row's name into the last part of the test name, so names must
// be unique and hold only letters, digits and underscores. The --version rows give just the first
// line, since matching is by prefix.
INSTANTIATE_TEST_SUITE_P(
    Tools, CommandLine,
    ::testing::Values(
        CommandCase{"qslprint_version", {QSLPRINT_BINARY, "--version"}, 0, "qslprint " + kVersion + "\n", ""},
        CommandCase{"qslprint_help",
                    {QSLPRINT_BINARY, "--help"},
                    0,
                    "usage: qslprint [--help | --version | --next-label N]\n",
                    ""},
        CommandCase{"qslprint_unknown_option", {QSLPRINT_BINARY, "--colour"}, 2, "", "usage: qslprint"},
        CommandCase{"qslprint_operand", {QSLPRINT_BINARY, "station"}, 2, "", "usage: qslprint"},
        CommandCase{"qslprint_help_and_more", {QSLPRINT_BINARY, "--help", "--version"}, 2, "", "usage: qslprint"},
        CommandCase{"qslprint_empty_argument", {QSLPRINT_BINARY, ""}, 2, "", "usage: qslprint"},
        CommandCase{"qslprint_no_argument_outside_a_terminal",
                    {QSLPRINT_BINARY},
                    1,
                    "",
                    "qslprint: needs a terminal of at least 80 x 25\n"},
        CommandCase{"qslpreview_version", {QSLPREVIEW_BINARY, "--version"}, 0, "qslpreview " + kVersion + "\n", ""},
        CommandCase{"qslpreview_help", {QSLPREVIEW_BINARY, "--help"}, 0, "Usage: qslpreview", ""},
        CommandCase{"qslscreen_version", {QSLSCREEN_BINARY, "--version"}, 0, "qslscreen " + kVersion + "\n", ""},
        CommandCase{"qslscreen_help", {QSLSCREEN_BINARY, "--help"}, 0, "usage: qslscreen compile", ""},
        CommandCase{"qslscreen_unknown", {QSLSCREEN_BINARY, "--colour"}, 2, "", "usage: qslscreen"},
        CommandCase{"qsladif_version", {QSLADIF_BINARY, "--version"}, 0, "qsladif " + kVersion + "\n", ""},
        CommandCase{"qsladif_help", {QSLADIF_BINARY, "--help"}, 0, "usage: qsladif", ""},
        CommandCase{"qsladif_unknown", {QSLADIF_BINARY, "--colour"}, 2, "", "qsladif: unknown option"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Every tool's --version is its name and version on one line, then one
// copyright and licence note, the same in all of them.
TEST(VersionOption, NamesTheToolAndTheLicence) {
    const std::string note =
        "Copyright (C) 2026 the qslprint developers\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
    const std::vector<std::pair<std::string, std::string>> tools = {{"qslprint", QSLPRINT_BINARY},
                                                                    {"qslpreview", QSLPREVIEW_BINARY},
                                                                    {"qslscreen", QSLSCREEN_BINARY},
                                                                    {"qsladif", QSLADIF_BINARY}};
    // Equality over the whole output also catches text after the note, which a prefix match would
    // let through.
    for (const auto& [name, binary] : tools) {
        test::StationDir dir;
        const test::CommandResult result = test::RunCommand({binary, "--version"}, dir.path().string());
        EXPECT_EQ(result.status, 0) << name;
        EXPECT_EQ(result.out, name + " " + kVersion + "\n" + note) << name;
        EXPECT_EQ(result.err, "") << name;
    }
}

// In a terminal too, --help and --version are plain lines: no alternate
// screen, no raw mode, nothing drawn.
TEST(CommandLineInATerminal, HelpAndVersionAreTextOnly) {
    for (const char* option : {"--help", "--version"}) {
        test::StationDir dir;
        pty::ProgramOptions options;
        options.program = QSLPRINT_BINARY;
        options.arguments = {option};
        options.workDir = dir.path().string();
        pty::PtyProgram run(options);
        const std::optional<pty::ExitStatus> status = run.WaitExit();
        // This has to be an ASSERT because the next line dereferences status; a failure ends the
        // test, including any option still to come.
        ASSERT_TRUE(status.has_value()) << option;
        EXPECT_TRUE(status->exited && status->code == 0) << option;
        // Escape sequences, such as those that switch to the alternate screen, start with the ESC
        // byte, so finding none rules them out.
        EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << option << ": " << run.output();
        // Empty output would pass the ESC check, so some expected text must be present too.
        EXPECT_NE(run.output().find("qslprint"), std::string::npos) << option;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << option;
    }
}

}  // namespace
}  // namespace qsl
