// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What goes wrong with a logger's database, told apart by type. Each message
// is one line that names the log ("qlog:/home/dl1abc/qlog.db", "cqrlog:
// cqrlog001") and the cause.

#include "files/failure.h"

namespace qsl::loggers {

// A log that cannot be read or changed: a file that is not a database or is
// damaged, a server that refuses the user, a statement that fails.
class LoggerFailure : public Failure {
public:
    using Failure::Failure;
};

// Tables that are not what this program knows (another version of the
// logger): the message names what is missing.
class LoggerSchemaFailure : public LoggerFailure {
public:
    using LoggerFailure::LoggerFailure;
};

// Another program held the database for longer than the wait: what was to
// be done there may be done later.
class LoggerBusy : public LoggerFailure {
public:
    using LoggerFailure::LoggerFailure;
};

// The database server cannot be reached, or went away in the middle.
class LoggerUnavailable : public LoggerFailure {
public:
    using LoggerFailure::LoggerFailure;
};

}  // namespace qsl::loggers
