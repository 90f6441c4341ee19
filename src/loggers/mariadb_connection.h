// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log kept by a MariaDB or MySQL server (CQRLOG's), through the MariaDB
// client library loaded when first used: every statement prepared on the
// server with its values bound, and each connection's waits bounded.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "loggers/sql_connection.h"

namespace qsl::loggers {

struct ServerAddress {
    std::string socket{};  // a unix socket; when empty, host and port
    std::string host{};
    unsigned port = 3306;
    std::string user{};
    // The password, read from the file the user names (see password_file.h);
    // nothing: none.
    std::optional<std::string> password{};
    // How long a connection, a read or a row lock may take before the
    // server counts as away (LoggerUnavailable) or the row as held
    // (LoggerBusy).
    std::chrono::seconds wait{5};
};

// Connects to `database` on the server; `log` names it in every message.
// Throws LoggerUnavailable for a server that cannot be reached, and
// LoggerFailure for one that refuses the user, the password or the
// database.
std::unique_ptr<SqlConnection> ConnectMariadb(const ServerAddress& server, const std::string& database,
                                              const std::string& log);

}  // namespace qsl::loggers
