// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The little of SQL that the loggers' logs need, the same over SQLite and
// MariaDB: statements prepared once with ? for every value, values bound as
// text (or an integer key), rows read as text, and transactions.
//
// No value of a log or of an option ever stands in the text of a statement.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qsl::loggers {

class SqlStatement {
public:
    virtual ~SqlStatement() = default;
    // Binds the value of the `index`th ? (from 0); nothing binds NULL.
    virtual void Bind(std::size_t index, std::optional<std::string_view> value) = 0;
    virtual void BindInteger(std::size_t index, std::int64_t value) = 0;
    // Runs the statement at the first call, then moves to its next row:
    // false when there is none (at once for a statement without rows).
    virtual bool Next() = 0;
    // The value of the current row's `index`th column; nothing for NULL.
    // Valid until the next call of Next.
    virtual std::optional<std::string_view> Column(std::size_t index) = 0;
    // The rows an UPDATE found.
    virtual std::uint64_t Changed() = 0;
    // Ready to run again, with new values bound.
    virtual void Reset() = 0;
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual std::unique_ptr<SqlStatement> Prepare(std::string_view sql) = 0;
    // A transaction that may write: Begin waits for the database as the
    // connection's wait allows (LoggerBusy past it).
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;
    // The columns of `table` (lower case); empty when there is no such table.
    virtual std::set<std::string> Columns(std::string_view table) = 0;
    // The comparison that takes NULL as a value of its own ("IS", "<=>").
    virtual std::string_view SameValue() const = 0;
};

}  // namespace qsl::loggers
