// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The functions of libsqlite3 that the logs of QLog and KLog need, found in
// the library when such a log is first opened rather than linked: a run from
// ADIF files never maps it.

#include <sqlite3.h>

#include <string>

#include "loggers/library_loader.h"

namespace qsl::loggers {

#define QSL_SQLITE_FUNCTIONS(X)      \
    X(sqlite3_bind_int64)            \
    X(sqlite3_bind_null)             \
    X(sqlite3_bind_text)             \
    X(sqlite3_busy_timeout)          \
    X(sqlite3_changes)               \
    X(sqlite3_clear_bindings)        \
    X(sqlite3_close_v2)              \
    X(sqlite3_column_bytes)          \
    X(sqlite3_column_text)           \
    X(sqlite3_column_type)           \
    X(sqlite3_errmsg)                \
    X(sqlite3_errstr)                \
    X(sqlite3_extended_errcode)      \
    X(sqlite3_extended_result_codes) \
    X(sqlite3_finalize)              \
    X(sqlite3_open_v2)               \
    X(sqlite3_prepare_v2)            \
    X(sqlite3_reset)                 \
    X(sqlite3_step)

struct SqliteLibrary {
    QSL_SQLITE_FUNCTIONS(QSL_CLIENT_MEMBER)
};

// The functions of libsqlite3, loaded at the first call; it stays loaded.
// Throws LoggerFailure naming `log` when the library or a function is
// missing.
SqliteLibrary LoadSqliteLibrary(const std::string& log);

}  // namespace qsl::loggers
