// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/station_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "files/failure.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/station_path.h"
#include "text/ascii.h"
#include "text/decimal_number.h"
#include "text/utf8.h"

namespace qsl::sheets {

namespace {

// A settings file is a few lines; anything this large is something else.
constexpr std::size_t kLargestFile = 64 * 1024;

// The line without its comment: from a '#' at its start or after a blank.
// ('#' within a word stays: gLabels knows parts such as "BC#11".)
std::string_view WithoutComment(std::string_view line) {
    for (std::size_t at = 0; at < line.size(); ++at)
        if (line[at] == '#' && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')) return line.substr(0, at);
    return line;
}

// A value as a message quotes it: short enough for the bottom row of the
// screen, never cut inside a UTF-8 character.
std::string Quoted(std::string_view value) {
    constexpr std::size_t kLongest = 24;
    if (value.size() <= kLongest) return "\"" + std::string(value) + "\"";
    // The text is longer than the cut here, so value[cut] exists. With a two-byte character at
    // bytes 23 and 24, byte 24 is a continuation, the cut moves to 23 and the character is left
    // out whole.
    std::size_t cut = kLongest;
    while (cut > 0 && utf8::IsContinuation(static_cast<std::uint8_t>(value[cut]))) --cut;
    return "\"" + std::string(value.substr(0, cut)) + "...\"";
}

// True when `text` is UTF-8 with no control character. Only the shape of
// each sequence is looked at, not the value it gives.
bool PlainText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x20 || lead == 0x7F) return false;
        const utf8::Step character = utf8::Read(text.substr(at), utf8::Rules::ShapeOnly);
        if (character.outcome != utf8::Outcome::Character) return false;
        // Steps over the whole sequence, so the control test above sees lead bytes only.
        at += character.length;
    }
    return true;
}

std::optional<double> ParseMillimetres(std::string_view text) {
    return DecimalNumber(TrimBlanks(text), kLargestOffsetMm);
}

}  // namespace

std::optional<std::pair<double, double>> ParseOffsets(std::string_view text) {
    // The first comma divides the numbers, so a decimal comma does not work: "0,5" is 0 right and
    // 5 down, and "0,5,1" is refused because "5,1" is not one number.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::optional<double> x = ParseMillimetres(text.substr(0, comma));
    const std::optional<double> y = ParseMillimetres(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return std::pair{*x, *y};
}

StationSettings ParseStationSettings(std::string_view text, const std::string& file) {
    StationSettings settings;
    settings.file = file;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark some editors write

    constexpr std::array<std::string_view, 7> kKeys = {"stock", "offset", "font", "roll", "route", "layout", "fields"};
    std::array<int, kKeys.size()> setOn{};
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const auto fail = [&](const std::string& problem) {
            throw Failure(file + ":" + std::to_string(lineNumber) + ": " + problem);
        };
        // An editor of an old Mac ends its lines with CR alone: the file
        // then reads as one line.
        if (line.find('\r') != std::string_view::npos)
            fail("its lines end in CR alone; save the file with LF line ends");
        line = TrimBlanks(WithoutComment(line));
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) fail("not a \"key = value\" line");
        std::string key(TrimBlanks(line.substr(0, equals)));
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const std::string_view value = TrimBlanks(line.substr(equals + 1));

        std::size_t which = 0;
        while (which < kKeys.size() && kKeys[which] != key) ++which;
        if (which == kKeys.size()) fail("unknown key " + Quoted(key));
        if (setOn[which] != 0)
            fail("\"" + key + "\" is set again (first on line " + std::to_string(setOn[which]) + ")");
        setOn[which] = lineNumber;
        if (value.empty()) fail("\"" + key + "\" has no value");
        if (value.find('\t') != std::string_view::npos) fail("\"" + key + "\" holds a tab; write blanks instead");
        if (!PlainText(value)) fail("\"" + key + "\" is not plain UTF-8 text");

        if (key == "stock") {
            settings.stock = value;
            settings.stockLine = lineNumber;
        } else if (key == "offset") {
            const std::optional<std::pair<double, double>> offsets = ParseOffsets(value);
            if (!offsets) fail("bad offset " + Quoted(value) + " (X,Y in mm, each -50 to 50)");
            settings.offsetXMm = offsets->first;
            settings.offsetYMm = offsets->second;
            settings.offsetLine = lineNumber;
        } else if (key == "font") {
            settings.font = value;
            settings.fontLine = lineNumber;
        } else if (key == "route") {
            const char route = value.size() == 1 ? AsciiUpper(value[0]) : '\0';
            if (route != 'B' && route != 'D' && route != 'M') fail("bad route " + Quoted(value) + " (B, D or M)");
            settings.route = std::string(1, route);
        } else if (key == "layout") {
            settings.layout = ParseLayout(value);
            if (!settings.layout) fail("bad layout " + Quoted(value) + " (lines or table)");
        } else if (key == "fields") {
            std::string unknown;
            const std::optional<LabelFields> fields = ParseFields(value, unknown);
            if (!fields) fail("unknown field " + Quoted(unknown) + " (see man qslprint.conf)");
            settings.fields = *fields;
        } else if (value == "landscape" || value == "portrait") {
            settings.roll = value == "portrait" ? RollPage::Portrait : RollPage::Landscape;
        } else {
            fail("bad roll " + Quoted(value) + " (landscape or portrait)");
        }
    }
    return settings;
}

std::optional<std::string> ReadStationFile(const std::string& path, std::size_t largest, const char* tooLarge) {
    // A station without the file is the usual case, told without a failure
    // to catch.
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return std::nullopt;
    // Not waiting at the open, so that a named pipe of that name cannot hold
    // the program up; only a regular file is read.
    std::string text;
    try {
        const ReadFile file = OpenToRead(path);
        if (!S_ISREG(file.status.st_mode)) throw Failure(path + ": not a plain file");
        text = ReadToEnd(file.handle.get(), largest);
    } catch (const FileFailure& failure) {
        if (failure.error() == ENOENT) return std::nullopt;
        throw Failure(path + ": " + failure.what());
    }
    if (text.size() > largest) throw Failure(path + ": " + tooLarge);
    return text;
}

StationSettings LoadStationSettings(const std::string& directory) {
    const std::string path = StationPath(directory, kSettingsFileName);
    const std::optional<std::string> text = ReadStationFile(path, kLargestFile, "too large for a settings file");
    if (!text) {
        StationSettings defaults;
        // The path is kept though no file is there, so that StockProblem can still name it;
        // stockLine stays 0 and the message then has no line number.
        defaults.file = path;
        return defaults;
    }
    return ParseStationSettings(*text, path);
}

// Compares keys, not spelling, so "Strip" and "STRIP" are the strip too.
bool UsesStrip(const StationSettings& settings) { return StockKey(settings.stock) == StockKey(StripStock().part); }

namespace {

// `problem` at line `line` of the settings; at the file alone for 0.
std::string AtLine(const StationSettings& settings, int line, const std::string& problem) {
    if (line == 0) return settings.file + ": " + problem;
    return settings.file + ":" + std::to_string(line) + ": " + problem;
}

}  // namespace

std::string StockProblem(const StationSettings& settings, const std::string& problem) {
    return AtLine(settings, settings.stockLine, problem);
}

std::string OffsetLineProblem(const StationSettings& settings, const std::string& problem) {
    return AtLine(settings, settings.offsetLine, problem);
}

std::string FontLineProblem(const StationSettings& settings, const std::string& problem) {
    return AtLine(settings, settings.fontLine, problem);
}

}  // namespace qsl::sheets
