// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A station directory for the real binaries: the seven pictures the build
// compiled, INFO.DTA when a profile is given, and LPT1 as a regular file that
// collects the printer's bytes; how qslprint starts there, and the waits for
// its main menu. The tests and the benchmarks start qslprint this way.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/pty/pty_program.h"
#include "support/station_dir.h"

namespace qsl::test {

// The main menu's prompt as the screen shows it at (23, 26), with the blank
// before the answer.
inline constexpr std::string_view kMenuPrompt = "PLEASE MAKE YOUR SELECTION ";

// Waits for the main menu: its picture's title, and the prompt in its place.
inline bool WaitForMenu(pty::PtyProgram& run, std::chrono::milliseconds timeout = pty::kDefaultTimeout) {
    return run.WaitUntil([&] { return run.screen().Find("MAIN MENU") && run.screen().TextAt(23, 26, kMenuPrompt); },
                         timeout);
}

// Waits for the menu's prompt alone, whatever the picture above it shows.
inline bool WaitForMenuPrompt(pty::PtyProgram& run, std::chrono::milliseconds timeout = pty::kDefaultTimeout) {
    return run.WaitForTextAt(23, 26, kMenuPrompt, timeout);
}

class ProgramStation {
public:
    explicit ProgramStation(const std::optional<std::string>& profile = std::nullopt) {
        CopyPictures(QSL_SCREENS_DIR, dir.path());
        if (profile) dir.Write("INFO.DTA", *profile);
        dir.Write("LPT1", "");
    }

    // How qslprint is started here.
    pty::ProgramOptions Options(std::chrono::microseconds pauseStep = std::chrono::microseconds(100)) const {
        pty::ProgramOptions options;
        options.program = QSLPRINT_BINARY;
        options.workDir = dir.path().string();
        options.pauseStep = pauseStep;
        return options;
    }

    // LPT1 a symbolic link to `target` ("cups:QUEUE", a device) in place of
    // the plain file.
    void LinkPrinter(const std::string& target) const {
        dir.Remove("LPT1");
        std::filesystem::create_symlink(target, dir.path() / "LPT1");
    }

    std::string Profile() const { return dir.Read("INFO.DTA"); }
    // Whatever reached the printer so far.
    std::string Printed() const { return dir.Read("LPT1"); }

    // Writes `text` into a picture of the station directory, cell by cell
    // from (row, column), with `attribute`.
    void PatchPicture(const std::string& name, int row, int column, std::string_view text,
                      std::uint8_t attribute) const {
        std::string bytes = dir.Read(name);
        std::size_t at = 7 + 2 * static_cast<std::size_t>((row - 1) * 80 + (column - 1));
        if (at + 2 * text.size() > bytes.size()) throw std::out_of_range("patch past the picture");
        for (char ch : text) {
            bytes[at++] = ch;
            bytes[at++] = static_cast<char>(attribute);
        }
        dir.Write(name, bytes);
    }

    StationDir dir;
};

}  // namespace qsl::test
