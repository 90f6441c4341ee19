// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A logger's own log as a source of contacts: QLog's and KLog's SQLite
// files, CQRLOG's MariaDB database. Its rows are read as the ADIF records an
// export of the same log would give, and the cards whose labels printed are
// marked sent there as the logger itself marks them.
//
// Each mark is one transaction, by the row's own key, that changes the row
// only where it still holds what was read: a row changed meanwhile is left
// alone. What a mark changed is kept in the mark, so that it can be undone.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif.h"
#include "adif/qso_fields.h"
#include "loggers/mariadb_connection.h"

namespace qsl::loggers {

enum class LoggerKind { QLog, KLog, Cqrlog };

// A log named on the command line: "qlog:PATH", "klog:PATH",
// "cqrlog:DATABASE".
struct LoggerSource {
    LoggerKind kind = LoggerKind::QLog;
    std::string location{};  // the file, or the database on the server
    std::string name{};      // "qlog:/home/dl1abc/.local/share/hamradio/QLog/qlog.db": for messages and the journal
    friend bool operator==(const LoggerSource&, const LoggerSource&) = default;
};

// The source `argument` names, or nothing when it names none (a file of the
// log's own then). A bare "qlog:" or "klog:" is the logger's usual file in
// the home directory `home`; a bare "cqrlog:" is CQRLOG's first log,
// cqrlog001.
std::optional<LoggerSource> ParseLoggerSource(std::string_view argument, std::string_view home);

// Where CQRLOG's own server listens, under the home directory `home`.
std::string CqrlogSocket(std::string_view home);

// A row's values as they were read: what a mark checks before it changes
// the row, and what an unmark puts back. Nothing stands for NULL.
struct RowState {
    std::int64_t key = 0;
    std::vector<std::optional<std::string>> held{};  // the contact's call, date and time, as the logger keeps them
    std::optional<std::string> mark{}, markDate{}, route{};
    friend bool operator==(const RowState&, const RowState&) = default;
};

struct LoggedContact {
    RowState row{};
    adif::Record record{};  // CALL, QSO_DATE, TIME_ON, ... as ADIF has them
};

// A card marked sent in a log, or to be marked: the row as it was read, and
// the values the mark writes.
struct LogMark {
    std::string log{};  // the LoggerSource's name
    RowState before{};
    std::string mark{}, markDate{};
    std::optional<std::string> route{};  // nothing where the logger keeps no route apart
    friend bool operator==(const LogMark&, const LogMark&) = default;
};

// The field of a record that names the log it was read from.
inline constexpr std::string_view kLogField = "APP_QSLPRINT_LOG";

// The mark as fields of an ADIF record (`into`, with the fields it holds),
// for the journal; and back
// (nothing for a record that holds no mark).
adif::Record MarkRecord(const LogMark& mark, adif::Record into = {});
std::optional<LogMark> MarkOfRecord(const adif::Record& record);

enum class MarkResult {
    Done,        // the row changed as asked
    RowChanged,  // the row no longer holds what was read (or is gone): left alone
    WasDone,     // the row holds already what was asked (a run cut short after its commit)
};

struct OpenOptions {
    bool readOnly = false;  // reading only: --list, a run that marks nothing
    // How long to wait for a database or a row that another program holds
    // before LoggerBusy.
    std::chrono::milliseconds wait{5000};
    ServerAddress server{};  // CQRLOG's
};

class LoggerLog {
public:
    virtual ~LoggerLog() = default;
    virtual const LoggerSource& source() const = 0;
    // The QSL_SENT values (as ADIF has them, "" for none) of the logger's
    // own "card to send": what a run takes when not told otherwise.
    virtual std::vector<std::string> DefaultSent() const = 0;
    // Hands each contact whose QSL_SENT (as the records give it) is one of
    // `sent` to `onContact`, in the log's order; every contact without
    // `sent`.
    virtual void Read(const std::optional<std::vector<std::string>>& sent,
                      const std::function<void(const LoggedContact&)>& onContact) = 0;
    // The mark that records `contact`'s card as sent on `day`.
    virtual LogMark MarkFor(const LoggedContact& contact, const adif::Date& day) const = 0;
    // Makes the mark, or undoes one made: each one transaction. Throws
    // LoggerBusy when the database stays held, LoggerUnavailable when the
    // server went away, and nothing is changed then.
    virtual MarkResult Mark(const LogMark& mark) = 0;
    virtual MarkResult Unmark(const LogMark& mark) = 0;
};

// Opens the log and checks that its tables are what this program knows:
// throws LoggerSchemaFailure naming what is missing, LoggerFailure when it
// cannot be opened.
std::unique_ptr<LoggerLog> OpenLoggerLog(const LoggerSource& source, const OpenOptions& options);

}  // namespace qsl::loggers
