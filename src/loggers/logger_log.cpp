// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/logger_log.h"

#include <string>
#include <utility>

#include "loggers/logger_failure.h"
#include "loggers/logger_kinds.h"
#include "loggers/sqlite_connection.h"

namespace qsl::loggers {

namespace {

// What ParseLoggerSource needs to tell the kind of log from an argument. Each prefix ends in its
// colon, so none is the start of another and their order does not matter.
struct Logger {
    LoggerKind kind;
    std::string_view prefix;
    std::string_view usual;  // under the home directory, or the database of a bare prefix
};
constexpr Logger kLoggers[] = {
    {LoggerKind::QLog, "qlog:", "/.local/share/hamradio/QLog/qlog.db"},
    {LoggerKind::KLog, "klog:", "/.klog/logbook.dat"},
    {LoggerKind::Cqrlog, "cqrlog:", "cqrlog001"},
};

// The fields of a mark in the journal's records.
constexpr std::string_view kLog = kLogField;
// Names with WAS hold the row as it was read; MARK, DATE and ROUTE without it hold what the mark
// writes. Journals already written are read back by these names, so after a renaming MarkOfRecord
// no longer finds the old field.
constexpr std::string_view kKey = "APP_QSLPRINT_LOG_KEY";
constexpr std::string_view kHeld = "APP_QSLPRINT_LOG_HELD_";  // 1, 2, ...: absent for NULL
constexpr std::string_view kHeldCount = "APP_QSLPRINT_LOG_HELD";
constexpr std::string_view kWasMark = "APP_QSLPRINT_LOG_WAS_MARK";
constexpr std::string_view kWasDate = "APP_QSLPRINT_LOG_WAS_DATE";
constexpr std::string_view kWasRoute = "APP_QSLPRINT_LOG_WAS_ROUTE";
constexpr std::string_view kMark = "APP_QSLPRINT_LOG_MARK";
constexpr std::string_view kDate = "APP_QSLPRINT_LOG_DATE";
constexpr std::string_view kRoute = "APP_QSLPRINT_LOG_ROUTE";

// NULL is told by the field's absence: nothing is written here, and Optional gives nothing back
// for a missing field. A field already in the record is not removed.
void SetOptional(adif::Record& record, std::string_view name, const std::optional<std::string>& value) {
    if (value) record.Set(name, *value);
}
std::optional<std::string> Optional(const adif::Record& record, std::string_view name) {
    const auto value = record.Find(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}
std::optional<std::int64_t> Number(std::string_view text) {
    // Eighteen digits stay below the limit of int64_t, about 9.2e18, so the sum cannot overflow. A
    // sign or a blank is refused like any other character that is no digit.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<LoggerSource> ParseLoggerSource(std::string_view argument, std::string_view home) {
    for (const Logger& logger : kLoggers) {
        if (!argument.starts_with(logger.prefix)) continue;
        std::string location(argument.substr(logger.prefix.size()));
        if (location.empty()) {
            location = logger.kind == LoggerKind::Cqrlog ? std::string(logger.usual)
                                                         : std::string(home) + std::string(logger.usual);
        }
        // The name is built from the resolved location: with the home /home/op a bare `klog:` and
        // `klog:/home/op/.klog/logbook.dat` give equal sources, and so the same name in the
        // journal.
        return LoggerSource{.kind = logger.kind, .location = location, .name = std::string(logger.prefix) + location};
    }
    return std::nullopt;
}

std::string CqrlogSocket(std::string_view home) { return std::string(home) + "/.config/cqrlog/database/sock"; }

adif::Record MarkRecord(const LogMark& mark, adif::Record into) {
    adif::Record record = std::move(into);
    record.Set(kLog, mark.log);
    record.Set(kKey, std::to_string(mark.before.key));
    // The count is kept because a NULL value writes no field: {"A", NULL, "C"} gives 3 with the
    // fields 1 and 3, and MarkOfRecord puts the empty place back. Without the count a NULL at the
    // end would be lost.
    record.Set(kHeldCount, std::to_string(mark.before.held.size()));
    for (std::size_t i = 0; i < mark.before.held.size(); ++i) {
        SetOptional(record, std::string(kHeld) + std::to_string(i + 1), mark.before.held[i]);
    }
    SetOptional(record, kWasMark, mark.before.mark);
    SetOptional(record, kWasDate, mark.before.markDate);
    SetOptional(record, kWasRoute, mark.before.route);
    record.Set(kMark, mark.mark);
    record.Set(kDate, mark.markDate);
    SetOptional(record, kRoute, mark.route);
    return record;
}

std::optional<LogMark> MarkOfRecord(const adif::Record& record) {
    const auto key = Number(record.Value(kKey));
    const auto held = Number(record.Value(kHeldCount));
    // A missing WAS, route or held value is accepted, as it stands for NULL. The bound on the
    // count limits how many values a damaged record can ask the loop below to add.
    if (!record.Has(kLog) || !key || !held || *held > 8 || !record.Has(kMark) || !record.Has(kDate)) {
        return std::nullopt;
    }
    LogMark mark{.log = record.Get(kLog),
                 .before = {.key = *key,
                            .held = {},
                            .mark = Optional(record, kWasMark),
                            .markDate = Optional(record, kWasDate),
                            .route = Optional(record, kWasRoute)},
                 .mark = record.Get(kMark),
                 .markDate = record.Get(kDate),
                 .route = Optional(record, kRoute)};
    for (std::int64_t i = 1; i <= *held; ++i)
        mark.before.held.push_back(Optional(record, std::string(kHeld) + std::to_string(i)));
    return mark;
}

std::unique_ptr<LoggerLog> OpenLoggerLog(const LoggerSource& source, const OpenOptions& options) {
    if (source.kind == LoggerKind::Cqrlog) {
        auto server = options.server;
        // The wait is cut to whole seconds: 2500 ms become 2, and 400 ms would become 0, so at
        // least 1 is kept.
        server.wait = std::max(std::chrono::seconds(1), std::chrono::duration_cast<std::chrono::seconds>(options.wait));
        return MakeCqrlogLog(source, ConnectMariadb(server, source.location, source.name));
    }
    auto connection = OpenSqlite(source.location, source.name, {.readOnly = options.readOnly, .wait = options.wait});
    if (source.kind == LoggerKind::QLog) return MakeQlogLog(source, std::move(connection));
    // Any kind not handled above ends here, so a new LoggerKind needs its own branch before this
    // line.
    return MakeKlogLog(source, std::move(connection));
}

}  // namespace qsl::loggers
