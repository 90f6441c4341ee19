// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The station's settings for page labels, "qslprint.conf" in the station
// directory beside INFO.DTA: `key = value` lines and `#` comments, written by
// the user and read by the programs, never rewritten by them.
//
//   stock = Avery L7160     # the labels in the printer; "strip" (the default) for the ESC/P strip
//   offset = 0.5, -1        # mm right and down that everything moves, for a printer that is off
//   font = DejaVu Sans      # the fontconfig family of the page labels
//   roll = portrait         # a roll's page as the tape feeds, the text turned (landscape: the default)
//   layout = table          # page labels as a table (the default) or as the strip's lines
//   fields = band, grid     # what the table layout shows beyond its default fields
//
// A line the programs cannot take (an unknown key, a bad value, a key given
// twice) fails with one message that names the file and the line; so does a
// stock that no template defines, when the stock is looked up.

#include <optional>
#include <string>
#include <string_view>

#include "sheets/label_design.h"
#include "sheets/page_run.h"

namespace qsl::sheets {

inline constexpr std::string_view kSettingsFileName = "qslprint.conf";

// Offsets beyond this many millimetres either way are refused: a printer
// that is off by more needs its paper guides set, not an offset.
inline constexpr double kLargestOffsetMm = 50;

// How a roll's label lies on the page sent to the printer.
enum class RollPage {
    Landscape,  // as wide as the label is long, the text along it
    Portrait,   // as the tape feeds, narrow side across, the text turned a quarter to run along the label
};

struct StationSettings {
    std::string file;  // the path the settings were read from, for messages
    std::string stock = "strip";
    double offsetXMm = 0, offsetYMm = 0;
    std::string font = kDefaultFont;
    RollPage roll = RollPage::Landscape;
    // The route the cards of a run go by, as QSL_SENT_VIA writes it: B
    // (bureau), D (direct) or M (manager).
    std::string route = "B";
    // The layout of page labels, when the settings name one (else the
    // table), and the fields the table layout shows.
    std::optional<Layout> layout;
    LabelFields fields{};
    // The lines that set the stock, the offset and the font; 0 when none does.
    int stockLine = 0, offsetLine = 0, fontLine = 0;
};

// The settings of `text`, read from `file`. Throws Failure("FILE:LINE: ...").
StationSettings ParseStationSettings(std::string_view text, const std::string& file);

// The settings of the station directory `directory`: its qslprint.conf, or
// the defaults when there is none. Throws Failure as ParseStationSettings, or
// with the file's error ("qslprint.conf: Path/File access error").
StationSettings LoadStationSettings(const std::string& directory);

// The bytes of a small file of the station, `path`: nothing when it is not
// there. Only a plain file of at most `largest` bytes is read (a named pipe
// of that name holds nothing up). Throws Failure "PATH: the disk's message",
// "PATH: not a plain file", "PATH: " + `tooLarge`.
std::optional<std::string> ReadStationFile(const std::string& path, std::size_t largest, const char* tooLarge);

// "X,Y" in millimetres (blanks allowed around each number), as the offset
// key and the --offset option of the tools take it; nothing when the text is
// not two numbers within kLargestOffsetMm.
std::optional<std::pair<double, double>> ParseOffsets(std::string_view text);

// True when the settings name the ESC/P strip: no page library is needed.
bool UsesStrip(const StationSettings& settings);

// The message for a stock problem at the line that named the stock:
// "qslprint.conf:2: unknown stock \"X\"".
std::string StockProblem(const StationSettings& settings, const std::string& problem);
// The same at the line that set the offset, and the font.
std::string OffsetLineProblem(const StationSettings& settings, const std::string& problem);
std::string FontLineProblem(const StationSettings& settings, const std::string& problem);

}  // namespace qsl::sheets
