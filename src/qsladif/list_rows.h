// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif --list: a row for each contact selected, made in place as the
// logs are read.

#include <ostream>

#include "journal/station_journal.h"
#include "qsladif/options.h"

namespace qsl::qsladif {

// --list: a heading and a row for each contact selected, written as the
// logs are read, with the day each printed (from `printed`, PRINTED.ADI as
// it stands). Returns the exit status; throws Failure for a log that cannot
// be read, after the rows of those read before it.
int ListLogs(const Options& options, const PrintedIndex& printed, std::ostream& out, std::ostream& err);

}  // namespace qsl::qsladif
