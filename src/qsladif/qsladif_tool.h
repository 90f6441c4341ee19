// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole of qsladif behind one call, so the tests can drive it.

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adif/adif.h"
#include "adif/qso_fields.h"
#include "journal/contact_adif.h"
#include "journal/station_journal.h"
#include "qsladif/page_labels.h"

namespace qsl::qsladif {

struct Options {
    std::vector<std::string> files;
    std::string station = ".";
    std::optional<std::string> output;  // -o: a file, or "-" for standard output
    std::optional<adif::Date> since, until;
    std::vector<std::string> calls;  // --call, as often as given: contacts with any of them
    std::string band, mode;
    bool all = false;
    // --sent: the QSL_SENT values taken, upper case, "" for a record without
    // one; unset, kDefaultSent.
    std::optional<std::vector<std::string>> sent;
    bool list = false;
    bool mark = false;     // --mark: record a run written with -o as printed
    bool reprint = false;  // --reprint: print contacts that stand in PRINTED.ADI already
    LabelOptions label;
    // Labels on sheets and rolls.
    std::optional<std::string> stock;                 // --stock: in place of the station's
    std::optional<int> start;                         // --start: the first label used on the sheet
    std::optional<std::pair<double, double>> offset;  // --offset X,Y in mm: in place of the station's
    bool group = false;                               // --group: a station's contacts on one label
    SortOrder sort = SortOrder::Log;                  // --sort call|date
    bool listStocks = false;                          // --list-stocks
    bool help = false;
    bool version = false;
};

// Reads the command line; throws UsageError with the message for a bad
// one. `currentYear` places a two-digit year of --since and --until.
Options ParseOptions(const std::vector<std::string>& args, int currentYear);

// The QSL_SENT values a run takes without --sent or --all: none, R
// (requested) and Q (queued). N (not to be sent, or in many logs not sent
// yet), I (ignore) and Y (sent) are left out.
inline constexpr std::array<std::string_view, 3> kDefaultSent = {"", "R", "Q"};

// What the selection does with a record.
enum class Choice {
    Taken,
    LeftOut,
    LeftOutForN,         // left out by the default selection for its QSL_SENT N alone
    LeftOutWithoutCall,  // taken but for the callsign it lacks, which its label could not show
};
Choice Choose(const adif::Record& record, const Options& options);

// Refuses an -o that names one of the input files or one of the station's
// own files (compared as files, so a link or another name of one is caught):
// throws UsageError with the message. An output that is not
// there yet is fine.
void RefuseOverwrite(const Options& options);

// The table of --list: its heading, and a line for each selected record;
// with `printed`, the day each one printed, where it did.
inline constexpr std::string_view kListHeading =
    "DATE        TIME  CALL        BAND    FREQ        MODE    RST   QSL_SENT  PRINTED\n";
void AppendListRow(std::string& table, const adif::RecordView& record, const PrintedIndex* printed = nullptr);

// Runs qsladif with `args` (without the program name). Returns the exit
// status (cli/standard_options.h): 0 done, 1 a file, the printer, the disk
// or standard output failed, 2 a bad command line. Errors are one line on
// `err`.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qsl::qsladif
