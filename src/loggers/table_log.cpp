// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/table_log.h"

#include <cstdio>

#include "loggers/logger_failure.h"

namespace qsl::loggers {

namespace {

// Reads contacts from a logger's table and changes their card marks, with the names of table and
// columns taken from TableColumns. CheckTables compares those names with the database. Read builds
// one SELECT, turns each row into a RowState and an ADIF record through RecordOf, and hands both
// to the callback. MarkFor pairs that state with the new values in a LogMark without writing; Mark
// and Unmark apply it in opposite directions, through an UPDATE that matches only a row still
// holding the expected values.
bool Digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The digits of `text`, the separators between them dropped.
std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

}  // namespace

// NULL and empty text are treated alike: the field is left unset.
void Put(adif::Record& record, std::string_view name, std::optional<std::string_view> value) {
    if (value && !value->empty()) record.Set(name, *value);
}

// With an empty time, "2026-12-20T18:30:15" splits at the T and gives QSO_DATE 20261220 and
// TIME_ON 183015. A part with an unexpected number of digits leaves its field unset.
void PutDateTime(adif::Record& record, std::string_view date, std::string_view time) {
    if (time.empty()) {
        // One text: the date, then T or a blank, then the time.
        const std::size_t split = date.find_first_of("T ");
        if (split != std::string_view::npos) {
            // The time must be taken before the next line shortens date to the day.
            time = date.substr(split + 1);
            date = date.substr(0, split);
        }
    }
    const std::string day = DigitsOf(date);
    if (day.size() == 8) record.Set("QSO_DATE", day);
    // Seconds where the logger keeps them; fractions and a zone dropped.
    const std::string clock = DigitsOf(time.substr(0, time.find_first_of(".Z+")));
    // Four digits are hours and minutes, six add seconds: "18:30:15.250Z" is cut at the point and
    // gives 183015.
    if (clock.size() == 4 || clock.size() == 6) record.Set("TIME_ON", clock);
}

// "2026-12-20" becomes "20261220"; text without exactly eight digits comes back unchanged, so an
// odd value is not lost.
std::string AdifDay(std::string_view date) {
    const std::string digits = DigitsOf(date);
    return digits.size() == 8 ? digits : std::string(date);
}

std::string LoggerDay(const adif::Date& day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters stay as
// they are.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

TableLog::TableLog(LoggerSource source, std::unique_ptr<SqlConnection> connection, TableColumns columns)
    : source_(std::move(source)), connection_(std::move(connection)), columns_(std::move(columns)) {}

void PutAdifMark(adif::Record& record, const RowState& row) {
    Put(record, "QSL_SENT", row.mark);
    if (row.markDate) Put(record, "QSLSDATE", AdifDay(*row.markDate));
    Put(record, "QSL_SENT_VIA", row.route);
}

adif::Record TableLog::CommonRecord(const RowState& row,
                                    const std::vector<std::optional<std::string_view>>& values) const {
    adif::Record record;
    // The order of columns_.held matters: the call first, then the date or a joined date and time,
    // then optionally the time.
    Put(record, "CALL", row.held[0]);
    PutDateTime(record, row.held[1].value_or(""), row.held.size() > 2 ? row.held[2].value_or("") : "");
    // values starts with the record columns in their own order; the extra columns follow and are
    // left to RecordOf.
    for (std::size_t i = 0; i < columns_.record.size(); ++i) Put(record, columns_.record[i].field, values[i]);
    return record;
}

void TableLog::CheckTables(std::string_view logger) {
    std::vector<std::string_view> ours = {columns_.key};
    ours.insert(ours.end(), columns_.held.begin(), columns_.held.end());
    ours.insert(ours.end(), {columns_.mark, columns_.markDate});
    if (!columns_.route.empty()) ours.push_back(columns_.route);
    for (const FieldColumn& column : columns_.record) ours.push_back(column.column);
    ours.insert(ours.end(), columns_.extraNeeded.begin(), columns_.extraNeeded.end());
    // A copy, so that columns_ stays as it is; the log's own table goes in front and is checked
    // first.
    auto required = columns_.others;
    required.insert(required.begin(), {columns_.table, ours});
    for (const auto& [table, needed] : required) {
        const std::set<std::string> columns = connection_->Columns(table);
        if (columns.empty()) {
            throw LoggerSchemaFailure(source_.name + ": not a " + std::string(logger) + " log: no table " +
                                      std::string(table));
        }
        std::string missing;
        for (const std::string_view column : needed) {
            // Columns gives names in lower case, so the names in TableColumns must be in lower
            // case too.
            if (columns.contains(std::string(column))) continue;
            missing += (missing.empty() ? "" : ", ") + std::string(column);
        }
        if (!missing.empty()) {
            throw LoggerSchemaFailure(source_.name + ": not a " + std::string(logger) +
                                      " log this program knows: table " + std::string(table) + " lacks " + missing);
        }
    }
}

// Without `sent` each contact is read; with it, only rows whose mark is listed, where an empty
// string stands for NULL or empty. The loop below reads columns by position, so it must keep the
// order of this SELECT.
void TableLog::Read(const std::optional<std::vector<std::string>>& sent,
                    const std::function<void(const LoggedContact&)>& onContact) {
    const auto column = [this](std::string_view name) { return std::string(columns_.qualifier) + std::string(name); };
    std::string sql = "SELECT " + column(columns_.key);
    for (const std::string_view held : columns_.held) sql += ", " + column(held);
    sql += ", " + column(columns_.mark) + ", " + column(columns_.markDate);
    // A logger without a route column gets NULL in its place, so the positions after it do not
    // shift.
    sql += ", " + (columns_.route.empty() ? std::string("NULL") : column(columns_.route));
    for (const FieldColumn& field : columns_.record) sql += ", " + column(field.column);
    // Extras go in as written, without the qualifier, so each must make sense in the SELECT by
    // itself.
    for (const std::string_view extra : columns_.extra) sql += ", " + std::string(extra);
    sql += " FROM " + std::string(columns_.from);
    std::vector<std::string> marks;
    if (sent) {
        bool none = false;
        marks = MarksOf(*sent, none);
        std::string where;
        if (!marks.empty()) {
            where = column(columns_.mark) + " IN (?";
            for (std::size_t i = 1; i < marks.size(); ++i) where += ", ?";
            where += ")";
        }
        // For the marks "Y" and "" on qsl_sent the condition becomes: qsl_sent IN (?) OR qsl_sent
        // IS NULL OR qsl_sent = ''.
        if (none) {
            where += (where.empty() ? "" : " OR ") + column(columns_.mark) + " IS NULL OR " + column(columns_.mark) +
                     " = ''";
        }
        if (where.empty()) return;  // no mark of this logger means any of them
        sql += " WHERE " + where;
    }
    sql += " ORDER BY " + column(columns_.key);
    auto statement = connection_->Prepare(sql);
    for (std::size_t i = 0; i < marks.size(); ++i) statement->Bind(i, marks[i]);

    const auto text = [](std::optional<std::string_view> value) {
        return value ? std::optional<std::string>(*value) : std::nullopt;
    };
    // One object serves all rows, so a callback that keeps a contact must copy it.
    LoggedContact contact;
    std::vector<std::optional<std::string_view>> values(columns_.record.size() + columns_.extra.size());
    while (statement->Next()) {
        std::size_t at = 0;
        const std::string_view key = statement->Column(at++).value_or("");
        if (!Digits(key)) continue;  // no row of a contact the logger made
        contact.row.key = std::stoll(std::string(key));
        contact.row.held.clear();
        for (std::size_t i = 0; i < columns_.held.size(); ++i)
            contact.row.held.push_back(text(statement->Column(at++)));
        contact.row.mark = text(statement->Column(at++));
        contact.row.markDate = text(statement->Column(at++));
        contact.row.route = text(statement->Column(at++));
        // These views last only until the next call of Next, so RecordOf must copy what it puts
        // into the record.
        for (auto& value : values) value = statement->Column(at++);
        contact.record = RecordOf(contact.row, values);
        onContact(contact);
    }
}

LogMark TableLog::MarkFor(const LoggedContact& contact, const adif::Date& day) const {
    const std::string route = contact.row.route.value_or("");
    // A route already in the row is kept; B is filled in only where it is NULL or empty.
    return {.log = source_.name,
            .before = contact.row,
            .mark = "Y",
            .markDate = LoggerDay(day),
            .route = route.empty() ? std::string("B") : route};
}

// Sets `none` when an empty value is found but does not clear it, so the caller starts it at
// false.
std::vector<std::string> TableLog::MarksOf(const std::vector<std::string>& sent, bool& none) const {
    std::vector<std::string> marks;
    for (const std::string& value : sent) {
        if (value.empty()) {
            none = true;
        } else {
            marks.push_back(value);
        }
    }
    return marks;
}

MarkResult TableLog::Mark(const LogMark& mark) {
    return ChangeChecked(mark.before, {mark.mark, mark.markDate, mark.route},
                         {mark.before.mark, mark.before.markDate, mark.before.route});
}
MarkResult TableLog::Unmark(const LogMark& mark) {
    // Mark with the two sets of values swapped: the old ones return only if the row still holds
    // what Mark wrote.
    return ChangeChecked(mark.before, {mark.before.mark, mark.before.markDate, mark.before.route},
                         {mark.mark, mark.markDate, mark.route});
}

// Say the mark was N and is to become Y, the other values matching. A row with N is changed: Done.
// One with Y fails the first UPDATE and matches the second: WasDone. One with R matches neither:
// RowChanged.
MarkResult TableLog::ChangeChecked(const RowState& row, const MarkValues& to, const MarkValues& from) {
    if (Change(row, to, from)) return MarkResult::Done;
    // Setting what the row holds finds it when it holds it already.
    return Change(row, to, to) ? MarkResult::WasDone : MarkResult::RowChanged;
}

// Key, held columns and old mark values all stand in the WHERE, so check and write are one
// statement and no other program can change the row between them.
bool TableLog::Change(const RowState& row, const MarkValues& to, const MarkValues& from) {
    // A plain = does not match NULL with NULL, so a row with an unset mark would not be found.
    const std::string same = " " + std::string(connection_->SameValue()) + " ?";
    std::string sql = "UPDATE " + std::string(columns_.table) + " SET " + std::string(columns_.mark) + " = ?, " +
                      std::string(columns_.markDate) + " = ?";
    if (!columns_.route.empty()) sql += ", " + std::string(columns_.route) + " = ?";
    sql += " WHERE " + std::string(columns_.key) + " = ?";
    for (const std::string_view held : columns_.held) sql += " AND " + std::string(held) + same;
    sql += " AND " + std::string(columns_.mark) + same + " AND " + std::string(columns_.markDate) + same;
    if (!columns_.route.empty()) sql += " AND " + std::string(columns_.route) + same;
    // Without a route column the third of the mark values is not bound.
    const std::size_t values = columns_.route.empty() ? 2 : 3;

    auto statement = connection_->Prepare(sql);
    // Binding follows the order of the ? in the text. With a route and two held columns that is 3
    // new values, 1 key, 2 held and 3 old values, 9 in all. row.held must have as many entries as
    // columns_.held.
    std::size_t at = 0;
    for (std::size_t i = 0; i < values; ++i) statement->Bind(at++, to[i]);
    statement->BindInteger(at++, row.key);
    for (const auto& held : row.held) statement->Bind(at++, held);
    for (std::size_t i = 0; i < values; ++i) statement->Bind(at++, from[i]);

    // Begun only after preparing and binding, so a failure there leaves no transaction open, and
    // the write lock is held briefly.
    connection_->Begin();
    try {
        statement->Next();
        // No row means that it changed or is gone; more than one means that the conditions do not
        // single out a contact. Either way nothing is kept.
        if (statement->Changed() != 1) {
            connection_->Rollback();
            return false;
        }
        connection_->Commit();
    } catch (...) {
        // Also reached when Commit throws, so the connection is ready for the next mark.
        connection_->Rollback();
        throw;
    }
    return true;
}

}  // namespace qsl::loggers
