#pragma once
// The whole of qsladif behind one call, so the tests can drive it.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "adif/qso_fields.h"
#include "logging/contact_adif.h"

namespace qsl::qsladif {

struct Options {
    std::vector<std::string> files;
    std::string station = ".";
    std::optional<std::string> output;  // -o: a file, or "-" for standard output
    std::optional<adif::Date> since, until;
    std::string call, band, mode;
    bool all = false;
    bool list = false;
    bool mark = false;  // --mark: record a run written with -o as printed
    LabelOptions label;
    bool help = false;
    bool version = false;
};

// Reads the command line; throws std::invalid_argument with the message for
// a bad one. `currentYear` places a two-digit year of --since and --until.
Options ParseOptions(const std::vector<std::string>& args, int currentYear);

// True when `record` is one that `options` selects.
bool Selected(const adif::Record& record, const Options& options);

// The selected records as a table, one line each, for --list.
std::string ListTable(const std::vector<adif::Record>& records);

// Runs qsladif with `args` (without the program name). Returns the exit
// status: 0 done, 1 a file, the printer, the disk or standard output failed,
// 2 a bad command line. Errors are one line on `err`.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qsl::qsladif
