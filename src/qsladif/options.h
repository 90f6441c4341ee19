// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif's command line: its options, read and checked, and their usage
// text.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adif/qso_fields.h"
#include "label_run/compose.h"
#include "qsladif/call_list.h"
#include "qsladif/sort_order.h"

namespace qsl::qsladif {

struct Options {
    std::vector<std::string> files;
    std::string station = ".";
    std::optional<std::string> output;  // -o: a file, or "-" for standard output
    std::optional<adif::Date> since, until;
    std::vector<std::string> calls;  // --call, as often as given: contacts with any of them
    // --calls FILE: contacts with the calls of the file, in its order (read
    // by ReadCallList).
    std::optional<std::string> callsFile;
    std::optional<CallList> callList;
    std::string band, mode;
    bool all = false;
    // --sent: the QSL_SENT values taken, upper case, "" for a record without
    // one; unset, kDefaultSent (qsladif/selection.h).
    std::optional<std::vector<std::string>> sent;
    // --route: the QSL_SENT_VIA values taken (B, D, E, M; "" for a record
    // without one); unset, every one but E (electronic).
    std::optional<std::vector<std::string>> routes;
    std::optional<std::string> routeSent;  // --route-sent: B, D or M, in place of the settings' route
    bool list = false;
    bool mark = false;     // --mark: record a run written with -o as printed
    bool reprint = false;  // --reprint: print contacts that stand in PRINTED.ADI already
    LabelOptions label;    // --date-format; --group: a station's contacts on one label
    // Labels on sheets and rolls.
    std::optional<std::string> stock;                 // --stock: in place of the station's
    std::optional<int> start;                         // --start: the first label used on the sheet
    std::optional<std::pair<double, double>> offset;  // --offset X,Y in mm: in place of the station's
    std::optional<sheets::Layout> layout;             // --layout lines|table: in place of the station's
    SortOrder sort = SortOrder::Log;                  // --sort call|date|bureau
    bool address = false;     // --address: address labels for the run's cards in place of its QSL labels
    bool bundles = false;     // --bundles: a label on top of each bundle of the bureau's
    bool listStocks = false;  // --list-stocks
    // The loggers' logs (qlog:, klog:, cqrlog: among the files).
    bool markLog = true;                   // --mark-log no: their cards are not marked sent
    std::optional<std::string> unmarkRun;  // --unmark-log RUN
    // --settle JOB printed|again: a print job of unknown fate, and whether
    // its labels printed.
    std::optional<std::string> settleJob;
    bool settlePrinted = false;
    std::optional<adif::Date> sentSince;   // --sent-since DATE: PRINTED.ADI's contacts since then, to -o
    std::string cqrlogSocket, cqrlogHost;  // CQRLOG's server: its socket, else host and port
    std::optional<unsigned> cqrlogPort;
    std::string cqrlogUser, cqrlogPasswordFile;
    bool showCountryFile = false;  // --cty
    bool help = false;
    bool version = false;
};

// What --help shows.
extern const char* const kUsage;

// Reads the command line; throws UsageError with the message for a bad
// one. `currentYear` places a two-digit year of --since and --until.
Options ParseOptions(const std::vector<std::string>& args, int currentYear);

// Refuses an -o that names one of the input files or one of the files that
// the station reads (compared as files, so a link or another name of one is
// caught):
// throws UsageError with the message. An output that is not
// there yet is fine.
void RefuseOverwrite(const Options& options);

// Reads the file of --calls, if one is named, into `options.callList`;
// what it skipped is told on `err`. Throws Failure.
void ReadCallList(Options& options, std::ostream& err);

}  // namespace qsl::qsladif
