// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the three loggers' logs share: one table of contacts, one row a
// contact by its own key, read through one SELECT and marked through one
// UPDATE that checks what it read. Each logger says which columns those are
// and what its values mean.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loggers/logger_log.h"
#include "loggers/sql_connection.h"

namespace qsl::loggers {

// A column read for the record, and the ADIF field it holds.
struct FieldColumn {
    std::string_view column{}, field{};
};

// The columns of a logger's table, by name (the program's own constants,
// never a value).
struct TableColumns {
    std::string_view table{};              // the table of contacts, as UPDATE names it
    std::string_view from{};               // what SELECT reads from: the table, or it joined with others
    std::string_view qualifier{};          // "log." where the joins need the table's columns named so
    std::string_view key{};                // the row's own key
    std::vector<std::string_view> held{};  // the contact's call, date and, where apart, time
    std::string_view mark{}, markDate{};
    std::string_view route{};  // empty: none apart from the mark
    // The columns of the table read as ADIF fields of the same meaning.
    std::span<const FieldColumn> record{};
    // Further values read after them, as SELECT names them, and the
    // columns of the table they need.
    std::vector<std::string_view> extra{};
    std::vector<std::string_view> extraNeeded{};
    // The other tables the log needs, with the columns each must have.
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> others{};
};

class TableLog : public LoggerLog {
public:
    TableLog(LoggerSource source, std::unique_ptr<SqlConnection> connection, TableColumns columns);

    const LoggerSource& source() const override { return source_; }
    // By default a logger that keeps ADIF's values: R (requested) and Q
    // (queued) are to send, and a card is marked Y with the day and the
    // row's route, B (the bureau) where it has none.
    std::vector<std::string> DefaultSent() const override { return {"R", "Q"}; }
    LogMark MarkFor(const LoggedContact& contact, const adif::Date& day) const override;
    void Read(const std::optional<std::vector<std::string>>& sent,
              const std::function<void(const LoggedContact&)>& onContact) override;
    MarkResult Mark(const LogMark& mark) override;
    MarkResult Unmark(const LogMark& mark) override;

    // Throws LoggerSchemaFailure naming the first table missing, or the
    // columns missing from it.
    void CheckTables(std::string_view logger);

protected:
    // The marks as the logger keeps them that stand for the ADIF QSL_SENT
    // values `sent` ("" for none); `none` set when rows without a mark are
    // taken too. By default ADIF's values as they stand.
    virtual std::vector<std::string> MarksOf(const std::vector<std::string>& sent, bool& none) const;
    // The record of a row: `values` holds the columns of `record`, then
    // those of `extra`.
    virtual adif::Record RecordOf(const RowState& row,
                                  const std::vector<std::optional<std::string_view>>& values) const = 0;
    // CALL, QSO_DATE, TIME_ON and the fields of the `record` columns.
    adif::Record CommonRecord(const RowState& row, const std::vector<std::optional<std::string_view>>& values) const;
    // The value of the `index`th column of `extra`.
    std::optional<std::string_view> Extra(const std::vector<std::optional<std::string_view>>& values,
                                          std::size_t index) const {
        return values[columns_.record.size() + index];
    }

private:
    // Sets the row's mark to `to` where it holds `from` (mark, date, route).
    using MarkValues = std::array<std::optional<std::string>, 3>;
    bool Change(const RowState& row, const MarkValues& to, const MarkValues& from);
    MarkResult ChangeChecked(const RowState& row, const MarkValues& to, const MarkValues& from);

    LoggerSource source_;
    std::unique_ptr<SqlConnection> connection_;
    TableColumns columns_;
};

// The marks of a logger that keeps ADIF's own: QSL_SENT, QSLSDATE and
// QSL_SENT_VIA as the row holds them.
void PutAdifMark(adif::Record& record, const RowState& row);
// A log of a logger named `logger`, its tables checked.
template <typename Log>
std::unique_ptr<LoggerLog> MakeCheckedLog(const LoggerSource& source, std::unique_ptr<SqlConnection> connection,
                                          TableColumns columns, std::string_view logger) {
    auto log = std::make_unique<Log>(source, std::move(connection), std::move(columns));
    log->CheckTables(logger);
    return log;
}

// Helpers for the loggers' records.
// Sets the field when the value is there and not empty.
void Put(adif::Record& record, std::string_view name, std::optional<std::string_view> value);
// "2026-12-20T18:30:15", "2026-12-20 18:30:15", "2026-12-20" with "18:30":
// ADIF's QSO_DATE and TIME_ON ("20261220", "183015" or "1830").
void PutDateTime(adif::Record& record, std::string_view date, std::string_view time);
// "2026-12-25" as ADIF's "20261225" (other text as it stands).
std::string AdifDay(std::string_view date);
// "2026-12-25": a day as the loggers keep it.
std::string LoggerDay(const adif::Date& day);
std::string Lower(std::string_view text);

}  // namespace qsl::loggers
