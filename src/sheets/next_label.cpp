// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/next_label.h"

#include <fcntl.h>

#include <charconv>
#include <optional>

#include "files/failure.h"
#include "files/file_io.h"
#include "files/safe_file.h"
#include "files/station_path.h"
#include "sheets/station_settings.h"

namespace qsl::sheets {

namespace {

// The file is one short line; anything larger is something else.
constexpr std::size_t kLargestFile = 1024;

// The file's one line: the position and the stock's name.
std::string NextLabelLine(int position, std::string_view stockName) {
    return std::to_string(position) + " " + std::string(stockName) + "\n";
}

// The file's bytes, nothing when there is none. It is treated as the
// journal's files are: a plain file, or a link to one of the link's owner;
// anything else is refused ("NEXTLABEL.DTA: not your file").
std::optional<std::string> ReadNextLabelFile(const std::string& path) {
    std::string text;
    try {
        const OwnFile file = OpenOwnFile(path, O_RDONLY, false);
        // A handle below 0 stands for no file, which callers must tell apart from an empty one: an
        // empty file gives an empty string here and fails the parsing in ReadNextLabel.
        if (file.handle.get() < 0) return std::nullopt;
        text = ReadToEnd(file.handle.get(), kLargestFile);
    } catch (const FileRefused&) {
        // A refusal goes on as it is; the handler below would put the path in front of its
        // message.
        throw;
    } catch (const Failure& failure) {
        throw Failure(path + ": " + failure.what());
    }
    if (text.size() > kLargestFile) throw Failure(path + ": not a next-label file");
    return text;
}

void SaveNextLabelLine(const std::string& directory, const std::string& line) {
    const std::string path = StationPath(directory, kNextLabelFile);
    // What stands there now is the station's own, or nothing is written.
    (void)ReadNextLabelFile(path);
    try {
        // The line replaces the whole file, so nothing of a longer earlier line is left behind it.
        ReplaceFileWhole(path, line);
    } catch (const Failure& failure) {
        throw Failure(path + ": " + failure.what());
    }
}

}  // namespace

int ReadNextLabel(const std::string& directory, const Stock& stock) {
    const std::string path = StationPath(directory, kNextLabelFile);
    const std::optional<std::string> text = ReadNextLabelFile(path);
    if (!text) return 1;
    std::string_view line = *text;
    if (line.ends_with('\n')) line.remove_suffix(1);
    int position = 0;
    // Parsing stops at the first character that is no digit: "7 Avery L7160" gives 7, and `name`
    // keeps the space before "Avery". That space is checked below, so "7Avery" is refused, and so
    // is a name of the space alone.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), position);
    const std::string_view name = line.substr(static_cast<std::size_t>(end - line.data()));
    if (error != std::errc() || position < 1 || !name.starts_with(' ') || name.size() < 2 ||
        name.find_first_of("\r\n") != std::string_view::npos)
        throw Failure(path + ": not a next-label file (qslprint --next-label N sets it)");
    // A well-formed line that does not suit this stock is no failure: position 25 kept for a stock
    // of 24 labels a page gives 1.
    if (StockKey(name.substr(1)) != StockKey(StockName(stock)) || position > LabelsPerPage(stock)) return 1;
    return position;
}

void SaveNextLabel(const std::string& directory, const Stock& stock, int position) {
    SaveNextLabelLine(directory, NextLabelLine(position, StockName(stock)));
}

// What follows the first space is byte for byte the line that SaveNextLabel writes for `next`,
// newline included. GiveBackLabels relies on this, so the two formats must change together.
std::string TakenLabels(const Stock& stock, int start, int next) {
    return std::to_string(start) + " " + NextLabelLine(next, StockName(stock));
}

std::optional<TakenRange> ReadTakenLabels(std::string_view taken) {
    // "START NEXT NAME\n"
    TakenRange range;
    const char* const end = taken.data() + taken.size();
    const auto [afterStart, startError] = std::from_chars(taken.data(), end, range.start);
    // The test against `end` comes before the character is read, since the view need not have
    // anything after its last byte.
    if (startError != std::errc() || afterStart == end || *afterStart != ' ' || range.start < 1) return std::nullopt;
    const auto [afterNext, nextError] = std::from_chars(afterStart + 1, end, range.next);
    if (nextError != std::errc() || afterNext == end || *afterNext != ' ' || range.next < 1) return std::nullopt;
    range.stock.assign(afterNext + 1, end);
    while (!range.stock.empty() && (range.stock.back() == '\n' || range.stock.back() == '\r')) range.stock.pop_back();
    return range;
}

std::string TakenLabelsText(std::string_view taken) {
    const std::optional<TakenRange> range = ReadTakenLabels(taken);
    // A text that does not parse is shown unchanged rather than dropped from the message.
    if (!range) return std::string(taken);
    const int start = range->start, next = range->next;
    const std::string of = " of " + range->stock;
    // `next` is the first label not taken, so the last one taken is `next` - 1: 3 and 4 name label
    // 3 alone, 3 and 6 name labels 3 to 5.
    if (next == start + 1) return "label " + std::to_string(start) + of;
    if (next > start) return "labels " + std::to_string(start) + " to " + std::to_string(next - 1) + of;
    // On to a later sheet.
    if (start == 1 && next == 1) return "whole sheets" + of;
    const std::string from = "labels" + of + " from label " + std::to_string(start) + " to ";
    // A `next` of 1 means that the run filled its last sheet, where `next` - 1 would name a label
    // 0. Otherwise 20 and 5 end at label 4 of a later sheet.
    return from + (next == 1 ? "a sheet's end" : "label " + std::to_string(next - 1) + " of a later sheet");
}

void GiveBackLabels(const std::string& directory, std::string_view taken) {
    // "START NEXT NAME\n": the file's line after the run is "NEXT NAME\n".
    const std::size_t space = taken.find(' ');
    // The newline is required because the rest of the text is compared with the whole file, which
    // ends in one.
    if (space == std::string_view::npos || !taken.ends_with('\n')) return;
    int start = 0;
    const auto [end, error] = std::from_chars(taken.data(), taken.data() + space, start);
    if (error != std::errc() || end != taken.data() + space || start < 1) return;
    const std::string_view after = taken.substr(space + 1);
    const std::optional<std::string> now = ReadNextLabelFile(StationPath(directory, kNextLabelFile));
    // Any difference in position or name means the sheet has moved on or been set anew, and
    // putting the old start back would then offer used labels again.
    if (!now || *now != after) return;
    const std::string_view name = after.substr(after.find(' ') + 1);
    // `name` still carries its newline, so none is added: with "3 6 Avery L7160" taken and "6
    // Avery L7160" in the file, the file becomes "3 Avery L7160".
    SaveNextLabelLine(directory, std::to_string(start) + " " + std::string(name));
}

}  // namespace qsl::sheets
