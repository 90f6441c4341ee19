// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A CUPS server of a test's own: cupsd in a fresh directory, listening on a
// unix socket there, with a backend "qsltest" that appends each job's bytes
// to the file its device URI names ("qsltest:/path/to/file"), a backend
// "qslhang" that does the same and then keeps the job printing until the
// test lets it go, a backend "qslslow" that keeps each job printing a
// while, and a backend "qslfail" whose every job fails. Clients
// reach it through CUPS_SERVER. The server is stopped, its directory removed
// and CUPS_SERVER set back with the object.

#include <chrono>
#include <string>
#include <vector>

namespace qsl::test {

class CupsServer {
public:
    // Starts cupsd and waits until it answers; throws std::runtime_error
    // with the reason (and the error log) when it does not.
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Only root may run a cupsd whose backends run as root.
    static bool CanRun();

    const std::string& socket() const { return socket_; }
    const std::string& dir() const { return dir_; }

    // A raw queue `name` whose jobs are appended to the file returned, via
    // the backend "qsltest"; with `failing` the backend "qslfail" instead,
    // with the error policy `errorPolicy` ("abort-job", "stop-printer").
    std::string AddRawQueue(const std::string& name, bool failing = false,
                            const std::string& errorPolicy = "abort-job");
    // A raw queue `name` on the backend "qslhang": each job's bytes are
    // appended to the file returned, then the job stays printing until
    // Release(name) (or the server's directory is removed).
    std::string AddHangingQueue(const std::string& name);
    // A raw queue `name` on the backend "qslslow": each job's bytes are
    // appended to the file returned, then the job goes on printing for
    // `printing` before it completes.
    std::string AddSlowQueue(const std::string& name, std::chrono::milliseconds printing);
    // Lets the jobs of the hanging queue `name` end, now and from now on.
    void Release(const std::string& name);
    // A queue `name` with a printer driver (`model`, as lpadmin -m takes it)
    // on the backend "qsltest"; returns the file its jobs are appended to.
    std::string AddDriverQueue(const std::string& name, const std::string& model);
    // Runs a CUPS command (lpadmin, cupsdisable, ...) against this server;
    // throws when it fails.
    void Run(const std::string& command, const std::vector<std::string>& args);
    // The bytes the queue `name` printed so far.
    std::string Printed(const std::string& name) const;
    // Waits until the server has no job left in progress.
    bool WaitIdle(int seconds = 30);
    // Ends cupsd at once, as a crash would; the backends of the jobs it was
    // printing go on by themselves.
    void Kill();
    // Kills cupsd as Kill does and starts it again in the same directory:
    // what it had not written down yet (its jobs, queues added shortly
    // before) is lost, and it may give the numbers of lost jobs to new ones.
    void Restart();
    // Stops cupsd (SIGSTOP): it takes connections and answers none, until
    // Thaw.
    void Freeze();
    void Thaw();

private:
    void Start();
    // Starts cupsd in dir_, set up already, and waits until it answers.
    void Launch();
    void Stop();

    std::string dir_;
    std::string socket_;
    int pid_ = -1;
    std::string previousServer_;  // CUPS_SERVER before this server
    bool hadPreviousServer_ = false;
};

// The one server of a test program that links shared_server.cpp, started
// before its first test (when CupsServer::CanRun()) and stopped after its
// last; null when it cannot run. libcups in the test program and in the
// programs it starts is pointed at it.
CupsServer* SharedCupsServer();

}  // namespace qsl::test
