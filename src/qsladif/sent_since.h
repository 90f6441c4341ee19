// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif --sent-since DATE -o FILE: the contacts of PRINTED.ADI printed
// since a day, as an ADIF file that a logger which takes ADIF alone
// (Wavelog, Cloudlog, Log4OM, ...) imports to mark the contacts it holds
// sent.

#include <ostream>

#include "qsladif/options.h"

namespace qsl::qsladif {

// Writes the file to -o; returns the exit status. Throws Failure for a
// PRINTED.ADI that cannot be read, or an output that cannot be written.
int WriteSentSince(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace qsl::qsladif
