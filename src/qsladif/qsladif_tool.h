// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole of qsladif behind one call, so the tests can drive it.

#include <ostream>
#include <string>
#include <vector>

namespace qsl::qsladif {

// Runs qsladif with `args` (without the program name). Returns the exit
// status (cli/standard_options.h): 0 done, 1 a file, the printer, the disk
// or standard output failed, 2 a bad command line, ExitStopped(signal) for
// a run that SIGINT or SIGTERM stopped (main then ends by the signal).
// Errors, and what a stopped run left, are one line on `err`.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qsl::qsladif
