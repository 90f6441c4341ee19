// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Each logger's log, made on an open connection; its tables checked.

#include <memory>

#include "loggers/logger_log.h"
#include "loggers/sql_connection.h"

namespace qsl::loggers {

std::unique_ptr<LoggerLog> MakeQlogLog(const LoggerSource& source, std::unique_ptr<SqlConnection> connection);
std::unique_ptr<LoggerLog> MakeKlogLog(const LoggerSource& source, std::unique_ptr<SqlConnection> connection);
std::unique_ptr<LoggerLog> MakeCqrlogLog(const LoggerSource& source, std::unique_ptr<SqlConnection> connection);

}  // namespace qsl::loggers
