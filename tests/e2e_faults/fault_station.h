#pragma once
// What the fault tests share: a station directory holding the program's own
// pictures and a readable profile, the program started in it, and the checks
// that a run left the terminal as it found it.

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "e2e/harness.h"
#include "support/station_dir.h"

namespace qsl::faults {

using namespace std::chrono_literals;

inline constexpr std::string_view kPhrases =
    "\"Please QSL - Thanks and 73! de \",\"Thanks for the QSL!  73 de \",\"Confirming our two way \","
    "\" contact on \",\" MHz. of\",\" at \",\" UTC.  Your signals were RST \"";

// The profile line for these four operator values and the default phrases.
inline std::string ProfileLine(std::string_view firstName, std::string_view ownCall, std::string_view rig,
                               std::string_view antenna) {
    std::string line;
    for (std::string_view value : {firstName, ownCall, rig, antenna}) {
        line += '"';
        line += value;
        line += "\",";
    }
    line += kPhrases;
    line += "\r\n";
    return line;
}

inline const std::string kProfile = ProfileLine("HANS", "DL1ABC", "FT-817", "DIPOLE");

inline constexpr std::string_view kMenuPrompt = "PLEASE MAKE YOUR SELECTION ";
inline constexpr std::string_view kEditorPrompt = "ENTER YOUR SELECTION: ";
inline constexpr std::string_view kExitQuestion = "ARE YOU SURE ?? ";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

class Station {
public:
    explicit Station(const std::string& profile = kProfile) {
        for (const auto& entry : std::filesystem::directory_iterator(QSL_SCREENS_DIR)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".ovr" || extension == ".OVR")
                std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
        }
        dir.Write("INFO.DTA", profile);
    }

    e2e::ProgramOptions Options(std::chrono::microseconds pauseStep = 100us) const {
        e2e::ProgramOptions options;
        options.program = QSLPRINT_BINARY;
        options.workDir = dir.path().string();
        options.pauseStep = pauseStep;
        return options;
    }

    std::string Profile() const { return dir.Read("INFO.DTA"); }

    test::StationDir dir;
};

inline bool WaitForMenu(e2e::PtyProgram& run, std::chrono::milliseconds timeout = e2e::kDefaultTimeout) {
    return run.WaitForTextAt(23, 26, kMenuPrompt, timeout);
}

inline bool WaitForEditor(e2e::PtyProgram& run, std::chrono::milliseconds timeout = e2e::kDefaultTimeout) {
    return run.WaitForTextAt(21, 30, kEditorPrompt, timeout);
}

// From the menu to the exit question.
inline bool GoToExitQuestion(e2e::PtyProgram& run) {
    run.Send("99\r");
    return run.WaitForTextAt(22, 32, kExitQuestion);
}

// Confirms the exit from the menu and waits for the normal end.
inline std::optional<e2e::ExitStatus> LeaveNormally(e2e::PtyProgram& run) {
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

inline void ExpectTerminalRestored(const e2e::PtyProgram& run) {
    EXPECT_FALSE(run.screen().altScreen());
    EXPECT_TRUE(run.screen().cursor().visible);
    const termios modes = run.Modes();
    EXPECT_NE(modes.c_lflag & ECHO, 0u);
    EXPECT_NE(modes.c_lflag & ICANON, 0u);
    EXPECT_NE(modes.c_lflag & ISIG, 0u);
}

}  // namespace qsl::faults
