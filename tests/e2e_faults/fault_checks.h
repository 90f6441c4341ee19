// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fault tests share: the profile of their stations, the waits for
// the program's prompts, and the checks that a run left the terminal as it
// found it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "support/profile_line.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"

namespace qsl::faults {

using namespace std::chrono_literals;

using test::kMenuPrompt;
using test::ProfileLine;
using test::ProgramStation;
using test::WaitForMenuPrompt;

// The profile of every fault test's station, unless it says otherwise.
inline const std::string kProfile = ProfileLine("HANS", "DL1ABC", "FT-817", "DIPOLE");

inline constexpr std::string_view kEditorPrompt = "ENTER YOUR SELECTION: ";
inline constexpr std::string_view kExitQuestion = "ARE YOU SURE ?? ";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

inline bool WaitForEditor(pty::PtyProgram& run, std::chrono::milliseconds timeout = pty::kDefaultTimeout) {
    return run.WaitForTextAt(21, 30, kEditorPrompt, timeout);
}

// From the menu to the exit question.
inline bool GoToExitQuestion(pty::PtyProgram& run) {
    run.Send("99\r");
    return run.WaitForTextAt(22, 32, kExitQuestion);
}

// Confirms the exit from the menu and waits for the normal end.
inline std::optional<pty::ExitStatus> LeaveNormally(pty::PtyProgram& run) {
    if (!GoToExitQuestion(run)) return std::nullopt;
    run.Send("y");
    return run.WaitExit();
}

// The state letter of a process as /proc shows it ('S' sleeping, 'T'
// stopped, 'Z' ended but not yet waited for), '?' if there is none.
inline char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return '?';
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// qslprint started in `station` as `su nobody -c qslprint` would start it,
// on a terminal that it cannot open again for itself (root only). That user
// may not reach the build tree (a checkout in a directory of mode 0700): it
// runs a copy of the binary, in a folder of the station's that goes with it.
inline pty::ProgramOptions AsAnotherUser(const ProgramStation& station) {
    namespace fs = std::filesystem;
    constexpr fs::perms kReachable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec;
    const fs::path folder = station.dir.path() / "program-of-another-user";
    fs::create_directory(folder);
    fs::copy_file(QSLPRINT_BINARY, folder / "qslprint", fs::copy_options::overwrite_existing);
    for (const fs::path& path : {station.dir.path(), folder, folder / "qslprint"}) fs::permissions(path, kReachable);
    pty::ProgramOptions options = station.Options();
    options.program = (folder / "qslprint").string();
    options.otherUser = 65534;
    return options;
}

inline void ExpectTerminalRestored(const pty::PtyProgram& run) {
    EXPECT_FALSE(run.screen().altScreen());
    EXPECT_TRUE(run.screen().cursor().visible);
    const termios modes = run.Modes();
    EXPECT_NE(modes.c_lflag & ECHO, 0u);
    EXPECT_NE(modes.c_lflag & ICANON, 0u);
    EXPECT_NE(modes.c_lflag & ISIG, 0u);
    EXPECT_EQ(run.StatusFlags() & O_NONBLOCK, 0);
}

}  // namespace qsl::faults
