// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif --list: a row for each contact selected, made in place as the
// logs are read.

#include <ostream>

#include "countries/country_file.h"
#include "journal/station_journal.h"
#include "qsladif/logger_sources.h"
#include "qsladif/options.h"

namespace qsl::qsladif {

// --list: a heading and a row for each contact selected, with the country
// its card goes to (by `countries`, when there are any) and its QSL manager,
// and the day each printed (from `printed`, PRINTED.ADI as it stands). In
// the order of the logs the rows are written as the logs are read; in an
// order of --sort (`countries` needed for the bureau's), once every log
// was read. After the rows, the marks that a run would make in the
// loggers' logs (opened through `logs`), a line a contact not printed yet.
// Returns the exit status; throws Failure for a log that cannot be read,
// after the rows of those read before it.
int ListLogs(const Options& options, LoggerSources& logs, const PrintedIndex& printed,
             const countries::CountryFile* countries, std::ostream& out, std::ostream& err);

}  // namespace qsl::qsladif
