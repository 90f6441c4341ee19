// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/mariadb_library.h"

#include "loggers/library_loader.h"

namespace qsl::loggers {

// Loads libmariadb with LoadClientLibrary and fills a MariadbLibrary by running one lookup for
// each function listed in QSL_MARIADB_FUNCTIONS.
MariadbLibrary LoadMariadbLibrary(const std::string& log) {
    const char* const soname = "libmariadb.so.3";
    void* const handle = LoadClientLibrary(soname, log, "libmariadb3");
    MariadbLibrary library;
    QSL_MARIADB_FUNCTIONS(QSL_CLIENT_FIND)
    return library;
}

}  // namespace qsl::loggers
