// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/sqlite_library.h"

#include "loggers/library_loader.h"

namespace qsl::loggers {

// Loads libsqlite3 with LoadClientLibrary and fills a SqliteLibrary by running one lookup for each
// function listed in QSL_SQLITE_FUNCTIONS.
SqliteLibrary LoadSqliteLibrary(const std::string& log) {
    const char* const soname = "libsqlite3.so.0";
    void* const handle = LoadClientLibrary(soname, log, "libsqlite3-0");
    SqliteLibrary library;
    QSL_SQLITE_FUNCTIONS(QSL_CLIENT_FIND)
    return library;
}

}  // namespace qsl::loggers
