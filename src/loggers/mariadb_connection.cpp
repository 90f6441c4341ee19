// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/mariadb_connection.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "loggers/logger_failure.h"
#include "loggers/mariadb_library.h"

namespace qsl::loggers {

namespace {

// The library's functions, the connection's handle and the log's name, held by the connection and
// its statements through a shared_ptr. The last holder closes the handle, so a statement may
// outlive its MariadbConnection and still close itself on a live handle. `db` stays null until
// mysql_init has given one; after a connect that fails the handle is closed here too.
struct Mariadb {
    MariadbLibrary lib;
    MYSQL* db = nullptr;
    std::string log;

    ~Mariadb() {
        if (db != nullptr) lib.mysql_close(db);
    }
};

// The failure for the error `code` with its text `cause`.
[[noreturn]] void Fail(const std::string& log, unsigned code, const char* cause) {
    // The text is copied before the throw, since `cause` can point into the handle, which may be
    // closed while the exception unwinds.
    const std::string message = log + ": " + cause;
    switch (code) {
        case CR_CONNECTION_ERROR:
        case CR_CONN_HOST_ERROR:
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:
        case CR_UNKNOWN_HOST: throw LoggerUnavailable(message);
        // Both mean that locks of another transaction stood in the way. After a deadlock the
        // server has already rolled this transaction back.
        case ER_LOCK_WAIT_TIMEOUT:
        case ER_LOCK_DEADLOCK: throw LoggerBusy(log + ": the contact is held by another program");
        default: throw LoggerFailure(message);
    }
}

// Results are read as text: a column's bytes land in its buffer, and one
// longer than the buffer is fetched again whole.
struct ResultColumn {
    std::vector<char> buffer = std::vector<char>(256);
    // The value's whole length, even where the buffer took only a part; Next compares it with the
    // buffer's size to find a value that was cut.
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
};

// A prepared statement that runs at the first Next, so its parameters must be bound before that.
// Changed has its count only after that run, and Reset makes the next Next run it again.
class MariadbStatement final : public SqlStatement {
public:
    MariadbStatement(std::shared_ptr<Mariadb> mariadb, std::string_view sql) : m_(std::move(mariadb)) {
        statement_ = m_->lib.mysql_stmt_init(m_->db);
        if (statement_ == nullptr) Fail(m_->log, m_->lib.mysql_errno(m_->db), m_->lib.mysql_error(m_->db));
        if (m_->lib.mysql_stmt_prepare(statement_, sql.data(), sql.size()) != 0) FailHere();
        const std::size_t params = m_->lib.mysql_stmt_param_count(statement_);
        // Sized here and not again: the MYSQL_BIND entries point into values_, integers_ and
        // nulls_, and a vector that grew would leave them pointing at freed memory.
        params_.resize(params);
        values_.resize(params);
        integers_.resize(params);
        nulls_.resize(params);
    }
    ~MariadbStatement() override { m_->lib.mysql_stmt_close(statement_); }
    MariadbStatement(const MariadbStatement&) = delete;
    MariadbStatement& operator=(const MariadbStatement&) = delete;

    void Bind(std::size_t index, std::optional<std::string_view> value) override {
        MYSQL_BIND& param = params_.at(index);
        param = MYSQL_BIND{};
        nulls_[index] = value ? 0 : 1;
        // The text is copied because it is sent only at execution, when the caller's view may be
        // gone. An empty text stays apart from NULL by the buffer type and the null flag.
        values_[index] = value ? std::string(*value) : std::string();
        param.buffer_type = value ? MYSQL_TYPE_STRING : MYSQL_TYPE_NULL;
        param.buffer = values_[index].data();
        param.buffer_length = values_[index].size();
        param.is_null = &nulls_[index];
    }
    void BindInteger(std::size_t index, std::int64_t value) override {
        MYSQL_BIND& param = params_.at(index);
        param = MYSQL_BIND{};
        integers_[index] = value;
        nulls_[index] = 0;
        param.buffer_type = MYSQL_TYPE_LONGLONG;
        param.buffer = &integers_[index];
        param.is_null = &nulls_[index];
    }
    bool Next() override {
        if (!executed_) Execute();
        // A statement without a result set leaves columns_ empty. It has run by now, and further
        // calls neither run it again nor fetch.
        if (columns_.empty()) return false;
        const int fetched = m_->lib.mysql_stmt_fetch(statement_);
        if (fetched == MYSQL_NO_DATA) return false;
        // A row with a cut value has a return code of its own, MYSQL_DATA_TRUNCATED, which is
        // neither of these two and goes on to the loop.
        if (fetched == 1) FailHere();
        for (std::size_t at = 0; at < columns_.size(); ++at) {
            ResultColumn& column = columns_[at];
            if (column.isNull || column.length <= column.buffer.size()) continue;
            // Longer than its buffer: fetched again whole, into a buffer
            // that then stays that long.
            column.buffer.resize(column.length);
            MYSQL_BIND& result = results_[at];
            result.buffer = column.buffer.data();
            result.buffer_length = column.buffer.size();
            if (m_->lib.mysql_stmt_fetch_column(statement_, &result, static_cast<unsigned>(at), 0) != 0) FailHere();
        }
        return true;
    }
    std::optional<std::string_view> Column(std::size_t index) override {
        const ResultColumn& column = columns_.at(index);
        if (column.isNull) return std::nullopt;
        // The view points into the column's buffer, which the next row overwrites, so a caller
        // that needs the text longer must copy it. No zero ends the text; only the length does.
        return std::string_view(column.buffer.data(), std::min<std::size_t>(column.length, column.buffer.size()));
    }
    std::uint64_t Changed() override { return changed_; }
    void Reset() override {
        m_->lib.mysql_stmt_free_result(statement_);
        m_->lib.mysql_stmt_reset(statement_);
        // params_ and columns_ are kept, so another run sends the same values unless they are
        // bound anew.
        executed_ = false;
        changed_ = 0;
    }

private:
    [[noreturn]] void FailHere() {
        Fail(m_->log, m_->lib.mysql_stmt_errno(statement_), m_->lib.mysql_stmt_error(statement_));
    }
    void Execute() {
        if (!params_.empty() && m_->lib.mysql_stmt_bind_param(statement_, params_.data()) != 0) FailHere();
        if (m_->lib.mysql_stmt_execute(statement_) != 0) FailHere();
        executed_ = true;
        const unsigned fields = m_->lib.mysql_stmt_field_count(statement_);
        if (fields == 0) {
            changed_ = m_->lib.mysql_stmt_affected_rows(statement_);
            columns_.clear();
            return;
        }
        if (columns_.size() != fields) {
            columns_.assign(fields, ResultColumn{});
            results_.assign(fields, MYSQL_BIND{});
        }
        for (std::size_t at = 0; at < fields; ++at) {
            ResultColumn& column = columns_[at];
            MYSQL_BIND& result = results_[at];
            result = MYSQL_BIND{};
            result.buffer_type = MYSQL_TYPE_STRING;
            result.buffer = column.buffer.data();
            result.buffer_length = column.buffer.size();
            result.length = &column.length;
            result.is_null = &column.isNull;
            result.error = &column.error;
        }
        if (m_->lib.mysql_stmt_bind_result(statement_, results_.data()) != 0) FailHere();
        // The rows come to the client at once, so that the connection is
        // free for the next statement while they are read.
        if (m_->lib.mysql_stmt_store_result(statement_) != 0) FailHere();
    }

    std::shared_ptr<Mariadb> m_;
    MYSQL_STMT* statement_ = nullptr;
    std::vector<MYSQL_BIND> params_;
    std::vector<std::string> values_;
    std::vector<long long> integers_;
    std::vector<my_bool> nulls_;
    std::vector<ResultColumn> columns_;
    std::vector<MYSQL_BIND> results_;
    bool executed_ = false;
    std::uint64_t changed_ = 0;
};

class MariadbConnection final : public SqlConnection {
public:
    MariadbConnection(std::shared_ptr<Mariadb> mariadb, std::string database)
        : m_(std::move(mariadb)), database_(std::move(database)) {}
    ~MariadbConnection() override {
        // Work not committed is undone here, while m_ still keeps the handle open.
        if (inTransaction_) Rollback();
    }

    std::unique_ptr<SqlStatement> Prepare(std::string_view sql) override {
        return std::make_unique<MariadbStatement>(m_, sql);
    }
    void Begin() override {
        // With autocommit off the next statement opens the transaction by itself, and everything
        // up to Commit or Rollback belongs to it.
        if (m_->lib.mysql_autocommit(m_->db, 0) != 0) FailHere();
        inTransaction_ = true;
    }
    void Commit() override {
        // A commit that fails leaves inTransaction_ set, so that the destructor still rolls back.
        // Autocommit is turned on again only afterwards; left off, later statements would wait for
        // a commit of their own.
        if (m_->lib.mysql_commit(m_->db) != 0) FailHere();
        inTransaction_ = false;
        m_->lib.mysql_autocommit(m_->db, 1);
    }
    void Rollback() noexcept override {
        // Results are ignored: this also runs in the destructor, perhaps while an exception is
        // under way, and the server itself undoes the open work of a lost connection.
        inTransaction_ = false;
        m_->lib.mysql_rollback(m_->db);
        m_->lib.mysql_autocommit(m_->db, 1);
    }
    std::set<std::string> Columns(std::string_view table) override {
        auto statement = Prepare(
            "SELECT lower(column_name) FROM information_schema.columns WHERE table_schema = ? AND table_name = ?");
        // information_schema covers every database the user may see, so the schema is a condition
        // too. An unknown table gives an empty set, not an error.
        statement->Bind(0, database_);
        statement->Bind(1, table);
        std::set<std::string> columns;
        while (statement->Next()) columns.emplace(statement->Column(0).value_or(""));
        return columns;
    }
    // Equality that treats NULL as a value: NULL <=> NULL is true and NULL <=> 'Y' is false, where
    // = would give NULL both times and match no row.
    std::string_view SameValue() const override { return "<=>"; }

private:
    [[noreturn]] void FailHere() { Fail(m_->log, m_->lib.mysql_errno(m_->db), m_->lib.mysql_error(m_->db)); }
    std::shared_ptr<Mariadb> m_;
    std::string database_;
    bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<SqlConnection> ConnectMariadb(const ServerAddress& server, const std::string& database,
                                              const std::string& log) {
    auto mariadb = std::make_shared<Mariadb>();
    mariadb->lib = LoadMariadbLibrary(log);
    mariadb->log = log;
    MariadbLibrary& lib = mariadb->lib;
    mariadb->db = lib.mysql_init(nullptr);
    if (mariadb->db == nullptr) throw LoggerFailure(log + ": out of memory");
    MYSQL* db = mariadb->db;
    const unsigned wait = static_cast<unsigned>(server.wait.count());
    // The options count only when set between mysql_init and mysql_real_connect.
    lib.mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &wait);
    // An answer is waited for past the wait for a row another program holds
    // (the server's own, below), so that such a row is told as held and not
    // the server as away.
    const unsigned answer = wait * 2 + 1;
    // A wait of 5 seconds gives 11 here, so the lock timeout of 5 set at the end runs out first.
    lib.mysql_options(db, MYSQL_OPT_READ_TIMEOUT, &answer);
    lib.mysql_options(db, MYSQL_OPT_WRITE_TIMEOUT, &answer);
    // A connection that breaks is not made again behind the run's back, and
    // no statement reads the client's files.
    const my_bool no = 0;
    lib.mysql_options(db, MYSQL_OPT_RECONNECT, &no);
    const unsigned noLocalFiles = 0;
    lib.mysql_options(db, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    // Named outright, because the client library otherwise takes the host localhost as a wish for
    // the socket, even with a port given.
    const unsigned protocol = server.socket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
    lib.mysql_options(db, MYSQL_OPT_PROTOCOL, &protocol);
    // CLIENT_FOUND_ROWS: an UPDATE counts the rows it found, also those
    // that already held the values, so that a mark tells a row changed
    // meanwhile from one marked.
    if (lib.mysql_real_connect(db, server.socket.empty() ? server.host.c_str() : nullptr, server.user.c_str(),
                               server.password ? server.password->c_str() : nullptr, database.c_str(),
                               server.socket.empty() ? server.port : 0,
                               server.socket.empty() ? nullptr : server.socket.c_str(), CLIENT_FOUND_ROWS) == nullptr) {
        Fail(log, lib.mysql_errno(db), lib.mysql_error(db));
    }
    if (lib.mysql_set_character_set(db, "utf8mb4") != 0) Fail(log, lib.mysql_errno(db), lib.mysql_error(db));
    // `mariadb` is empty after this, but the connection now holds the object, so a failure below
    // closes the handle through it.
    auto connection = std::make_unique<MariadbConnection>(std::move(mariadb), database);
    // A row that another program holds is waited for as long as the rest.
    auto lockWait = connection->Prepare("SET SESSION innodb_lock_wait_timeout = ?");
    lockWait->BindInteger(0, static_cast<std::int64_t>(std::max<long long>(1, server.wait.count())));
    // Next is what sends the statement; SET gives no rows, so the false it returns says nothing.
    lockWait->Next();
    return connection;
}

}  // namespace qsl::loggers
