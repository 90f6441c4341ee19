// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The functions of the MariaDB client library (libmariadb) that CQRLOG's
// log needs, found in the library when such a log is first opened rather
// than linked: a run from ADIF files or an SQLite log never maps it.

#include <mysql.h>

#include <string>

#include "loggers/library_loader.h"

namespace qsl::loggers {

#define QSL_MARIADB_FUNCTIONS(X) \
    X(mysql_autocommit)          \
    X(mysql_close)               \
    X(mysql_commit)              \
    X(mysql_errno)               \
    X(mysql_error)               \
    X(mysql_init)                \
    X(mysql_options)             \
    X(mysql_real_connect)        \
    X(mysql_rollback)            \
    X(mysql_set_character_set)   \
    X(mysql_stmt_affected_rows)  \
    X(mysql_stmt_bind_param)     \
    X(mysql_stmt_bind_result)    \
    X(mysql_stmt_close)          \
    X(mysql_stmt_errno)          \
    X(mysql_stmt_error)          \
    X(mysql_stmt_execute)        \
    X(mysql_stmt_fetch)          \
    X(mysql_stmt_fetch_column)   \
    X(mysql_stmt_field_count)    \
    X(mysql_stmt_free_result)    \
    X(mysql_stmt_init)           \
    X(mysql_stmt_param_count)    \
    X(mysql_stmt_prepare)        \
    X(mysql_stmt_reset)          \
    X(mysql_stmt_store_result)

struct MariadbLibrary {
    QSL_MARIADB_FUNCTIONS(QSL_CLIENT_MEMBER)
};

// The functions of libmariadb, loaded at the first call; it stays loaded.
// Throws LoggerFailure naming `log` when the library or a function is
// missing.
MariadbLibrary LoadMariadbLibrary(const std::string& log);

}  // namespace qsl::loggers
