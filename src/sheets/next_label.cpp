// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/next_label.h"

#include <charconv>
#include <optional>

#include "files/failure.h"
#include "files/safe_file.h"
#include "files/station_path.h"
#include "sheets/station_settings.h"

namespace qsl::sheets {

namespace {

// The file is one short line; anything larger is something else.
constexpr std::size_t kLargestFile = 1024;

}  // namespace

int ReadNextLabel(const std::string& directory, const Stock& stock) {
    const std::string path = StationPath(directory, kNextLabelFile);
    const std::optional<std::string> text = ReadStationFile(path, kLargestFile, "not a next-label file");
    if (!text) return 1;
    std::string_view line = *text;
    if (line.ends_with('\n')) line.remove_suffix(1);
    int position = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), position);
    const std::string_view name = line.substr(static_cast<std::size_t>(end - line.data()));
    if (error != std::errc() || position < 1 || !name.starts_with(' ') || name.size() < 2 ||
        name.find_first_of("\r\n") != std::string_view::npos)
        throw Failure(path + ": not a next-label file (qslprint --next-label N sets it)");
    if (StockKey(name.substr(1)) != StockKey(StockName(stock)) || position > LabelsPerPage(stock)) return 1;
    return position;
}

void SaveNextLabel(const std::string& directory, const Stock& stock, int position) {
    const std::string path = StationPath(directory, kNextLabelFile);
    try {
        ReplaceFileWhole(path, std::to_string(position) + " " + StockName(stock) + "\n");
    } catch (const Failure& failure) {
        throw Failure(path + ": " + failure.what());
    }
}

}  // namespace qsl::sheets
