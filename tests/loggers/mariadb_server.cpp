// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/mariadb_server.h"

#include <fcntl.h>
#include <mysql.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/run_command.h"

namespace qsl::test {

namespace fs = std::filesystem;

namespace {

// Runs a private mariadbd as a child process and talks to it through the client library. The
// constructor picks a temporary directory and a port and has the data directory filled; Start then
// forks the server and polls its socket until a connection succeeds. Stop ends and reaps the child
// but leaves the directory, so Start can run again on the same data. These steps share pid_, which
// is positive while a child is held and -1 otherwise. Each SQL call opens and closes its own
// connection, so no session state carries over to the next.
constexpr const char* kServer = "/usr/sbin/mariadbd";
constexpr const char* kInstall = "/usr/bin/mariadb-install-db";

// The port in the address is left 0, so the kernel picks one and getsockname tells which. The
// socket is closed again because mariadbd must bind the port itself.
unsigned FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Without a log file the result is empty, so an error text can be built from it even when the
// server ended before opening its log.
std::string ErrorLog(const std::string& dir) {
    std::ifstream in(dir + "/error.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A root connection through the socket, or null.
MYSQL* Connect(const std::string& socket, const std::string& database) {
    MYSQL* db = ::mysql_init(nullptr);
    const unsigned timeout = 5;
    ::mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // With no host and a socket path the client uses the unix socket, so the port is 0.
    // CLIENT_MULTI_STATEMENTS allows several statements in one string, which MakeCqrlogDatabase
    // relies on.
    if (::mysql_real_connect(db, nullptr, "root", nullptr, database.empty() ? nullptr : database.c_str(), 0,
                             socket.c_str(), CLIENT_MULTI_STATEMENTS) == nullptr) {
        ::mysql_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

// Both programs are needed: the server cannot start before the install tool has made its system
// tables.
bool MariadbServer::CanRun() { return ::access(kServer, X_OK) == 0 && ::access(kInstall, X_OK) == 0; }

MariadbServer::MariadbServer() {
    // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "qsl-mariadb-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    socket_ = dir_ + "/sock";
    port_ = FreePort();
    // The server's temporary tables in a folder of its own: servers of tests
    // that run at once never meet in /tmp.
    fs::create_directory(dir_ + "/tmp");
    // MariaDB programs take --no-defaults only as the first option. The "normal" method lets
    // Connect log in as root by name under any system user, where socket authentication would ask
    // for a matching one.
    std::vector<std::string> install = {kInstall,
                                        "--no-defaults",
                                        "--datadir=" + dir_ + "/data",
                                        "--tmpdir=" + dir_ + "/tmp",
                                        "--auth-root-authentication-method=normal",
                                        "--skip-test-db"};
    // MariaDB does not run as the system's root unless told to, which matters in containers.
    if (::geteuid() == 0) install.push_back("--user=root");
    const CommandResult made = RunCommand(install, dir_);
    if (made.status != 0) {
        // No destructor runs for an object whose constructor throws, so the directory is removed
        // here.
        fs::remove_all(dir_);
        throw std::runtime_error("mariadb-install-db failed: " + made.out + made.err);
    }
    Start();
}

MariadbServer::~MariadbServer() {
    // The server must be gone before its directory is, or it could still write there. The error
    // code overload below keeps the destructor from throwing.
    Stop();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void MariadbServer::Start() {
    const std::string args[] = {"--no-defaults",
                                "--datadir=" + dir_ + "/data",
                                "--tmpdir=" + dir_ + "/tmp",
                                "--socket=" + socket_,
                                "--port=" + std::to_string(port_),
                                "--bind-address=127.0.0.1",
                                "--pid-file=" + dir_ + "/server.pid",
                                "--log-error=" + dir_ + "/error.log",
                                "--innodb-buffer-pool-size=16M",
                                "--innodb-log-file-size=8M",
                                "--skip-name-resolve",
                                "--user=root"};
    std::vector<char*> argv = {const_cast<char*>(kServer)};
    // "--user=root" stands last so that leaving off one element drops it for an ordinary user.
    // Keep it last when adding options. The pointers in argv refer to args, which lives until the
    // child has called execv.
    const std::size_t count = ::geteuid() == 0 ? std::size(args) : std::size(args) - 1;
    for (std::size_t i = 0; i < count; ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // The child gets its own session, so Ctrl-C in the terminal does not reach the server. It
    // leaves by _exit, so the parent's exit handlers and unwritten buffers are not run twice.
    if (pid_ == 0) {
        ::setsid();
        // What the server says before its error log is open goes there too.
        const int log = ::open((dir_ + "/start.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (log < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0) ::_exit(127);
        ::execv(kServer, argv.data());
        ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // Zero means the child still runs; its pid means it has ended and is now reaped. The
        // number may then be reused, so pid_ is reset before Stop could signal it.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("mariadbd ended at its start: " + ErrorLog(dir_));
        }
        // A connection that succeeds is the sign of readiness, as the process exists well before
        // it can answer.
        if (MYSQL* db = Connect(socket_, ""); db != nullptr) {
            ::mysql_close(db);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    throw std::runtime_error("mariadbd did not answer: " + ErrorLog(dir_));
}

void MariadbServer::Stop() {
    // Lets the destructor follow a test's own Stop. It also keeps 0 and -1 from kill, which would
    // take them as a process group or all processes.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // SIGTERM gives the server time to shut down in order; after 30 seconds it is killed. The
    // blocking waitpid then reaps it, so no zombie is left.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

void MariadbServer::Sql(const std::string& sql, const std::string& database) const {
    MYSQL* db = Connect(socket_, database);
    if (db == nullptr) throw std::runtime_error("cannot reach the test server");
    std::string error;
    // This reports only a failure of the first statement. In "A; B" a bad B shows up in
    // mysql_next_result below, which returns 0 for a further result, -1 for none and a positive
    // number for an error.
    if (::mysql_query(db, sql.c_str()) != 0) error = ::mysql_error(db);
    // Every result of the statements, so that a failing one is seen.
    while (error.empty()) {
        if (MYSQL_RES* result = ::mysql_store_result(db)) ::mysql_free_result(result);
        const int next = ::mysql_next_result(db);
        if (next > 0) error = ::mysql_error(db);
        if (next != 0) break;
    }
    ::mysql_close(db);
    if (!error.empty()) throw std::runtime_error(error + " in: " + sql);
}

std::string MariadbServer::Query(const std::string& sql, const std::string& database) const {
    MYSQL* db = Connect(socket_, database);
    if (db == nullptr) throw std::runtime_error("cannot reach the test server");
    if (::mysql_query(db, sql.c_str()) != 0) {
        const std::string error = ::mysql_error(db);
        ::mysql_close(db);
        throw std::runtime_error(error + " in: " + sql);
    }
    std::string rows;
    MYSQL_RES* result = ::mysql_store_result(db);
    // A statement without a result set gives null here, hence no columns, no rows and an empty
    // string.
    const unsigned fields = result != nullptr ? ::mysql_num_fields(result) : 0;
    while (MYSQL_ROW row = result != nullptr ? ::mysql_fetch_row(result) : nullptr) {
        for (unsigned i = 0; i < fields; ++i) rows += std::string(i > 0 ? "|" : "") + (row[i] ? row[i] : "NULL");
        rows += "\n";
    }
    if (result != nullptr) ::mysql_free_result(result);
    ::mysql_close(db);
    return rows;
}

}  // namespace qsl::test
