#pragma once
// A station directory for the real binaries: the seven pictures the build
// compiled, INFO.DTA when a profile is given, and LPT1 as a regular file that
// collects the printer's bytes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "e2e/harness.h"
#include "picture_names.h"
#include "support/station_dir.h"

namespace qsl::test {

class ProgramStation {
public:
    explicit ProgramStation(const std::optional<std::string>& profile = std::nullopt) {
        for (const char* name : pictures::kAll)
            std::filesystem::copy_file(std::filesystem::path(QSL_SCREENS_DIR) / name, dir.path() / name);
        if (profile) dir.Write("INFO.DTA", *profile);
        dir.Write("LPT1", "");
    }

    // How qslprint is started here.
    e2e::ProgramOptions Options(std::chrono::microseconds pauseStep = std::chrono::microseconds(100)) const {
        e2e::ProgramOptions options;
        options.program = QSLPRINT_BINARY;
        options.workDir = dir.path().string();
        options.pauseStep = pauseStep;
        return options;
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
