// SPDX-License-Identifier: GPL-3.0-or-later
// The installed pictures through a real terminal: a station directory that
// holds no picture works from the installed ones, its own pictures come
// first, and a picture in neither place stops the program as before.
//
// The program under test is a build of qslprint whose picture directory is
// the build's pictures; QSLPRINT_INSTALLED_BINARY names another binary (the
// one a package installed) for the first test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "picture_names.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"
#include "support/station_dir.h"

namespace qsl::e2e {
namespace {

using pty::Dump;
using pty::ExitStatus;
using pty::ProgramOptions;
using pty::PtyProgram;
using test::WaitForMenu;
using test::WaitForMenuPrompt;

constexpr std::string_view kTitleText = "Labels for your QSL cards";

std::string Binary(bool installedIfGiven) {
    const char* installed = std::getenv("QSLPRINT_INSTALLED_BINARY");
    if (installedIfGiven && installed != nullptr && *installed != '\0') return installed;
    return QSLPRINT_WITH_BUILT_PICTURES;
}

class InstalledPictures : public ::testing::Test {
protected:
    PtyProgram& Start(const std::string& program) {
        ProgramOptions options;
        options.program = program;
        options.workDir = dir.path().string();
        run_.emplace(options);
        return *run_;
    }

    test::StationDir dir;

private:
    std::optional<PtyProgram> run_;
};

TEST_F(InstalledPictures, EmptyDirectoryRunsTheSetupAndReachesTheMenu) {
    PtyProgram& run = Start(Binary(true));
    ASSERT_TRUE(run.WaitForText(kTitleText)) << Dump(run);
    for (std::string_view answer : {"Q9ABC", "Tom", "100 W transceiver", "3-element beam"}) {
        ASSERT_TRUE(run.WaitUntil([&] { return run.screen().Find("PLEASE ENTER YOUR").has_value(); })) << Dump(run);
        const std::string before = run.screen().RowText(21);
        run.Send(std::string(answer) + "\r");
        ASSERT_TRUE(run.WaitUntil([&] { return run.screen().RowText(21) != before; })) << Dump(run);
    }
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    run.Send("99\r");
    ASSERT_TRUE(run.WaitForText("ARE YOU SURE ??")) << Dump(run);
    run.Send("Y");
    const std::optional<ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0);

    // The profile is the station's; no picture was copied in.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"INFO.DTA"});
}

TEST_F(InstalledPictures, StationPictureComesFirst) {
    // The station's own menu picture: blank but for a mark at (1, 1).
    dir.Write(pictures::kMenu, test::StationDir::Picture('#'));
    dir.Write("INFO.DTA", "\"Tom\",\"Q9ABC\",\"rig\",\"antenna\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\"\r\n");
    PtyProgram& run = Start(QSLPRINT_WITH_BUILT_PICTURES);
    ASSERT_TRUE(WaitForMenuPrompt(run)) << Dump(run);
    EXPECT_TRUE(run.screen().TextAt(1, 1, "#")) << Dump(run);
    EXPECT_FALSE(run.screen().Find("MAIN MENU")) << Dump(run);
}

TEST_F(InstalledPictures, PictureInNeitherPlaceStopsAsBefore) {
    // This build's picture directory holds every picture but the title.
    PtyProgram& run = Start(QSLPRINT_WITHOUT_TITLE);
    ASSERT_TRUE(run.WaitForText("Hit any key to return to system")) << Dump(run);
    EXPECT_TRUE(run.screen().TextAt(2, 1, "File not found in line 250 of module QSLPRINT at address 1000:00FA"))
        << Dump(run);
    const std::optional<ExitStatus> status = run.PressUntilExit("x");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace qsl::e2e
