// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log kept in an SQLite file (QLog's, KLog's), through libsqlite3 loaded
// when first used. The file is opened as it is, never made: a path where
// there is none is an error.

#include <chrono>
#include <memory>
#include <string>

#include "loggers/sql_connection.h"

namespace qsl::loggers {

struct SqliteOptions {
    bool readOnly = false;
    // How long a statement waits for a lock that another program holds
    // (SQLite's busy timeout) before LoggerBusy.
    std::chrono::milliseconds wait{5000};
};

// Opens the file `path`; `log` names it in every message. Throws
// LoggerFailure when it cannot be opened or is no database.
std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, const std::string& log,
                                          const SqliteOptions& options);

}  // namespace qsl::loggers
