// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A MariaDB server of a test's own: mariadbd on a fresh data directory in a
// temporary directory, listening on a unix socket there and on a free TCP
// port of 127.0.0.1, with the grant tables made (root reaches it through
// the socket without a password). Stopped and removed with the object.

#include <string>

namespace qsl::test {

class MariadbServer {
public:
    // Makes the data directory, starts the server and waits until it
    // answers; throws std::runtime_error with its error log when it does not.
    MariadbServer();
    ~MariadbServer();
    MariadbServer(const MariadbServer&) = delete;
    MariadbServer& operator=(const MariadbServer&) = delete;

    // mariadbd and mariadb-install-db are installed.
    static bool CanRun();

    const std::string& socket() const { return socket_; }
    unsigned port() const { return port_; }
    const std::string& dir() const { return dir_; }

    // Runs `sql` (statements separated by ';') as root, in `database` when
    // given; throws std::runtime_error with the server's message.
    void Sql(const std::string& sql, const std::string& database = "") const;
    // The rows of a query, each as its columns separated by '|' ("NULL"
    // for NULL).
    std::string Query(const std::string& sql, const std::string& database) const;

    // Ends the server (its data kept), and starts it again on the same
    // socket and port.
    void Stop();
    void Start();
    bool running() const { return pid_ > 0; }

private:
    std::string dir_;
    std::string socket_;
    unsigned port_ = 0;
    int pid_ = -1;
};

// The one server of a test program that links shared_mariadb.cpp, started
// before its first test (when MariadbServer::CanRun()) and stopped after its
// last; null when it cannot run.
MariadbServer* SharedMariadbServer();

}  // namespace qsl::test
