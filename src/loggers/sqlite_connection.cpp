// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/sqlite_connection.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "loggers/logger_failure.h"
#include "loggers/sqlite_library.h"

namespace qsl::loggers {

namespace {

// The library's functions and the open database, shared by the connection
// and its statements.
struct Sqlite {
    SqliteLibrary lib;
    sqlite3* db = nullptr;
    std::string log;

    // Runs when the connection and the last statement have let go, so a statement may outlive its
    // connection. With db still null, as after a failed library load, no library function is
    // called.
    ~Sqlite() {
        if (db != nullptr) lib.sqlite3_close_v2(db);
    }
    // The failure for the result `code` of the last call.
    [[noreturn]] void Fail(int code) const {
        // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and
        // 517 & 0xFF is 5, SQLITE_BUSY.
        const int primary = code & 0xFF;
        // Without a handle there is no message to ask for, so the general text of the code serves.
        const std::string cause = db != nullptr ? lib.sqlite3_errmsg(db) : lib.sqlite3_errstr(code);
        const std::string message = log + ": " + cause;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            throw LoggerBusy(log + ": the database is in use by another program");
        }
        throw LoggerFailure(message);
    }
    void Check(int code) const {
        if (code != SQLITE_OK) Fail(code);
    }
};

class SqliteStatement final : public SqlStatement {
public:
    SqliteStatement(std::shared_ptr<Sqlite> sqlite, std::string_view sql) : sqlite_(std::move(sqlite)) {
        sqlite3_stmt* statement = nullptr;
        // The length is passed because a string_view need not end in a null character.
        const int code =
            sqlite_->lib.sqlite3_prepare_v2(sqlite_->db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
        // A throw here skips the destructor, but nothing leaks: a failed prepare leaves the
        // statement null.
        if (code != SQLITE_OK) sqlite_->Fail(code);
        statement_ = statement;
    }
    ~SqliteStatement() override { sqlite_->lib.sqlite3_finalize(statement_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Bind(std::size_t index, std::optional<std::string_view> value) override {
        // SQLite counts parameters from 1, so index 0 binds the first ?.
        const int at = static_cast<int>(index) + 1;
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's view may
        // end right after it.
        sqlite_->Check(value ? sqlite_->lib.sqlite3_bind_text(statement_, at, value->data(),
                                                              static_cast<int>(value->size()), SQLITE_TRANSIENT)
                             : sqlite_->lib.sqlite3_bind_null(statement_, at));
    }
    void BindInteger(std::size_t index, std::int64_t value) override {
        sqlite_->Check(sqlite_->lib.sqlite3_bind_int64(statement_, static_cast<int>(index) + 1, value));
    }
    bool Next() override {
        // Stepping a finished statement would run it again, an UPDATE included; done_ stops that
        // until Reset.
        if (done_) return false;
        const int code = sqlite_->lib.sqlite3_step(statement_);
        if (code == SQLITE_ROW) return true;
        done_ = true;
        if (code == SQLITE_DONE) {
            // The count belongs to the database handle, not to this statement, so it is taken
            // before another statement can replace it. After a SELECT it is left over from an
            // earlier change.
            changed_ = static_cast<std::uint64_t>(sqlite_->lib.sqlite3_changes(sqlite_->db));
            return false;
        }
        // Ends the failed run, so that the statement holds no lock while the exception is handled.
        sqlite_->lib.sqlite3_reset(statement_);
        sqlite_->Fail(code);
    }
    std::optional<std::string_view> Column(std::size_t index) override {
        const int at = static_cast<int>(index);
        // The type is asked first, since reading the column as text may convert it and leave its
        // type undefined.
        if (sqlite_->lib.sqlite3_column_type(statement_, at) == SQLITE_NULL) return std::nullopt;
        const auto* text = reinterpret_cast<const char*>(sqlite_->lib.sqlite3_column_text(statement_, at));
        // Asked after the text, because it then gives the length of the converted text: an integer
        // 42 reads as "42" with size 2.
        const int size = sqlite_->lib.sqlite3_column_bytes(statement_, at);
        if (text == nullptr) return std::string_view();
        return std::string_view(text, static_cast<std::size_t>(size));
    }
    std::uint64_t Changed() override { return changed_; }
    void Reset() override {
        sqlite_->lib.sqlite3_reset(statement_);
        // sqlite3_reset keeps the bound values; clearing them makes a ? that is not bound again
        // NULL rather than the last run's value.
        sqlite_->lib.sqlite3_clear_bindings(statement_);
        done_ = false;
        changed_ = 0;
    }

private:
    std::shared_ptr<Sqlite> sqlite_;
    sqlite3_stmt* statement_ = nullptr;
    bool done_ = false;
    std::uint64_t changed_ = 0;
};

class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(std::shared_ptr<Sqlite> sqlite) : sqlite_(std::move(sqlite)) {}
    ~SqliteConnection() override {
        // Statements still alive keep the database open, so closing alone might not end the
        // transaction.
        if (inTransaction_) Rollback();
    }

    std::unique_ptr<SqlStatement> Prepare(std::string_view sql) override {
        return std::make_unique<SqliteStatement>(sqlite_, sql);
    }
    // IMMEDIATE: the write lock is taken here, within the busy timeout, so
    // that a mark never waits half done.
    void Begin() override {
        Run("BEGIN IMMEDIATE");
        // Set only once BEGIN has succeeded; a LoggerBusy from it leaves nothing to roll back.
        inTransaction_ = true;
    }
    void Commit() override {
        Run("COMMIT");
        // A COMMIT that throws leaves the flag set, so the transaction is still rolled back by the
        // caller or the destructor.
        inTransaction_ = false;
    }
    void Rollback() noexcept override {
        // Cleared first, so the destructor does not try again whatever ROLLBACK does.
        inTransaction_ = false;
        try {
            Run("ROLLBACK");
        } catch (const LoggerFailure&) {
            // Nothing was begun, or SQLite rolled back already.
        }
    }
    std::set<std::string> Columns(std::string_view table) override {
        // table_info takes no bound table name; pragma_table_info() does.
        auto statement = Prepare("SELECT lower(name) FROM pragma_table_info(?)");
        statement->Bind(0, table);
        // A missing table gives no rows rather than an error, hence the empty set.
        std::set<std::string> columns;
        while (statement->Next()) columns.emplace(statement->Column(0).value_or(""));
        return columns;
    }
    std::string_view SameValue() const override { return "IS"; }

private:
    void Run(std::string_view sql) {
        auto statement = Prepare(sql);
        while (statement->Next()) {}
    }
    std::shared_ptr<Sqlite> sqlite_;
    bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, const std::string& log,
                                          const SqliteOptions& options) {
    // SQLite would open a directory or make a missing file; say what it is.
    struct stat status {};
    // stat follows symbolic links, so a link to a plain file is accepted.
    if (::stat(path.c_str(), &status) != 0) throw LoggerFailure(log + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode)) throw LoggerFailure(log + ": not a plain file");

    auto sqlite = std::make_shared<Sqlite>();
    sqlite->lib = LoadSqliteLibrary(log);
    sqlite->log = log;
    // Without SQLITE_OPEN_CREATE a file that vanishes after the stat is still not made anew.
    // NOMUTEX leaves out SQLite's lock on the connection, so threads must not use it at the same
    // time.
    const int flags = (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int code = sqlite->lib.sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // SQLite usually gives a handle even when opening fails. It is stored before the check, so
    // that Fail can read its message and the destructor closes it.
    sqlite->db = db;
    sqlite->Check(code);
    sqlite->lib.sqlite3_extended_result_codes(db, 1);
    sqlite->Check(sqlite->lib.sqlite3_busy_timeout(db, static_cast<int>(options.wait.count())));
    auto connection = std::make_unique<SqliteConnection>(std::move(sqlite));
    // The file is read here, so that one that is no database says so now.
    connection->Columns("sqlite_master");
    return connection;
}

}  // namespace qsl::loggers
