// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The loggers' logs that qsladif reads in place of ADIF files (qlog:FILE,
// klog:FILE, cqrlog:DATABASE), each opened once a run and kept open until
// its cards are marked; CQRLOG's server as the options name it.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "loggers/logger_log.h"
#include "qsladif/options.h"

namespace qsl::qsladif {

class LoggerSources {
public:
    // `write`: the run may mark cards in the logs.
    LoggerSources(const Options& options, bool write);

    // The log that an input named `name` stands for; nothing for a file.
    // Throws Failure for a bare qlog: or klog: without a home directory.
    std::optional<loggers::LoggerSource> SourceOf(const std::string& name) const;
    // The log, opened at its first use and its tables checked: throws
    // LoggerFailure (LoggerSchemaFailure for tables this program does not
    // know) naming the log.
    loggers::LoggerLog& Open(const loggers::LoggerSource& source);
    // Opens the log as Open does, for the contacts of this run.
    loggers::LoggerLog& OpenToRead(const loggers::LoggerSource& source);
    // Whether the log of that name gave contacts to this run: only its
    // records carry marks to make (a record of a file names a log too when
    // it is one of PRINTED.ADI's, printed again).
    bool ReadThisRun(const std::string& name) const { return read_.contains(name); }

private:
    const Options* options_;
    bool write_;
    std::string home_;
    std::map<std::string, std::unique_ptr<loggers::LoggerLog>> open_;  // by the log's name
    std::set<std::string> read_;
};

}  // namespace qsl::qsladif
