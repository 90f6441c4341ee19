// SPDX-License-Identifier: GPL-3.0-or-later
#include "cups/cups_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "support/run_command.h"

namespace qsl::test {

namespace fs = std::filesystem;

namespace {

// The mode is set explicitly after writing, so the umask has no say in it. By default only the
// owner can read and write; the backends need execute permission and pass their own mode.
void WriteFile(const fs::path& path, const std::string& text,
               fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(path, mode);
}

// A file that does not exist reads as an empty string, not as an error. Printed() depends on this
// for a queue whose backend has written nothing yet, and Launch() for a log that was never
// started.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tells whether something accepts connections on the socket; no request is sent. A missing socket
// file, or one left by a dead server, gives false.
bool Answers(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds. The address was zeroed above, so the path
    // stays terminated.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Appends the job (argument 6, or standard input when there is none) to the
// file after "qsltest:" in the device URI. No arguments: nothing to discover.
constexpr const char* kAppendBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
out="${DEVICE_URI#*:}"
if [ -n "$6" ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
)";

// Appends the job as the one above, then keeps printing until OUT.release
// appears or the server's directory is gone (two minutes at most).
constexpr const char* kHangingBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
out="${DEVICE_URI#*:}"
if [ -n "$6" ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
n=0
while [ ! -e "$out.release" ] && [ -d "${out%/*}" ] && [ $n -lt 1200 ]; do sleep 0.1; n=$((n + 1)); done
exit 0
)";

// Appends the job as the first one does, then keeps printing for as many
// seconds as OUT.delay says (a slow printer) before the job completes.
constexpr const char* kSlowBackend = R"sh(#!/bin/sh
[ $# -eq 0 ] && exit 0
out="${DEVICE_URI#*:}"
if [ -n "$6" ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
sleep "$(cat "$out.delay")"
exit 0
)sh";

// Takes the job and fails it (CUPS_BACKEND_FAILED).
constexpr const char* kFailingBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
[ -n "$6" ] || cat > /dev/null
echo "ERROR: the test printer fails every job" >&2
exit 1
)";

}  // namespace

bool CupsServer::CanRun() { return ::geteuid() == 0 && fs::exists("/usr/sbin/cupsd"); }

// The destructor does not run for an object whose constructor threw, so a start that fails halfway
// is undone here, before the exception goes on.
CupsServer::CupsServer() {
    try {
        Start();
    } catch (...) {
        Stop();
        throw;
    }
}

void CupsServer::Start() {
    // Kept for Stop(), since Launch() overwrites the variable. The flag tells a variable that was
    // set but empty from one that was not set at all.
    if (const char* previous = std::getenv("CUPS_SERVER")) {
        previousServer_ = previous;
        hadPreviousServer_ = true;
    }
    // A short path: the socket's name must fit a sockaddr_un.
    std::string pattern = "/tmp/qslcups-XXXXXX";
    // mkdtemp fills in the X's in place. dir_ is assigned only after it succeeds, so after a
    // failure Stop() finds it empty and removes nothing.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    socket_ = dir_ + "/sock";
    const fs::path dir(dir_);
    // mkdtemp gives the directory to its owner alone. Execute without read lets processes of other
    // users reach known paths below it without listing it.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "lib", "lib/backend", "out"})
        fs::create_directories(dir / sub);
    fs::permissions(dir / "out", fs::perms::all);
    // ServerBin points into this directory, so the system's filters and helper programs are linked
    // in. The backend directory is not linked: it holds just the test backends written below.
    fs::create_directory_symlink("/usr/lib/cups/filter", dir / "lib/filter");
    fs::create_directory_symlink("/usr/lib/cups/daemon", dir / "lib/daemon");
    // cupsd runs a backend as root when group and others have no permissions on it, as here.
    const fs::perms executable = fs::perms::owner_all;
    WriteFile(dir / "lib/backend/qsltest", kAppendBackend, executable);
    WriteFile(dir / "lib/backend/qslhang", kHangingBackend, executable);
    WriteFile(dir / "lib/backend/qslfail", kFailingBackend, executable);
    WriteFile(dir / "lib/backend/qslslow", kSlowBackend, executable);

    // The server listens on its own socket alone. The policy asks for no authentication, so
    // lpadmin and the other commands run without a password prompt.
    WriteFile(dir / "cupsd.conf", "Listen " + socket_ +
                                      "\n"
                                      "LogLevel info\n"
                                      "Browsing No\n"
                                      "WebInterface No\n"
                                      "JobRetryLimit 0\n"
                                      "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                      "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    // Spool, cache, state and logs all lie under dir_, apart from any system cupsd, and go when
    // Stop() removes it. FileDevice No refuses file: URIs; output reaches files through the
    // backends instead.
    WriteFile(dir / "cups-files.conf", "ServerRoot " + dir_ +
                                           "\n"
                                           "RequestRoot " +
                                           dir_ +
                                           "/spool\n"
                                           "CacheDir " +
                                           dir_ +
                                           "/cache\n"
                                           "StateDir " +
                                           dir_ +
                                           "/state\n"
                                           "TempDir " +
                                           dir_ +
                                           "/spool/tmp\n"
                                           "ServerBin " +
                                           dir_ +
                                           "/lib\n"
                                           "AccessLog " +
                                           dir_ +
                                           "/log/access_log\n"
                                           "ErrorLog " +
                                           dir_ +
                                           "/log/error_log\n"
                                           "PageLog " +
                                           dir_ +
                                           "/log/page_log\n"
                                           "SystemGroup root\n"
                                           "FileDevice No\n");
    Launch();
}

// Starts cupsd on the configuration already in dir_, so Restart() can use it again. Returns once
// the socket accepts a connection, and throws with the error log's text if it never does.
void CupsServer::Launch() {
    const fs::path dir(dir_);
    const std::string conf = dir_ + "/cupsd.conf";
    const std::string files = dir_ + "/cups-files.conf";
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // With -f cupsd stays in the foreground, so pid_ is the server itself and signals and waitpid
    // reach it. If exec fails, the child's exit is noticed by the loop below.
    if (pid_ == 0) {
        ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);

    // A loaded machine may take a while; the server is up once it answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Answers(socket_)) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped and its number may be reused, so Stop() must not signal
            // it.
            pid_ = -1;
            throw std::runtime_error("cupsd ended at start:\n" + ReadFile(dir / "log/error_log"));
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("cupsd does not answer:\n" + ReadFile(dir / "log/error_log"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

CupsServer::~CupsServer() { Stop(); }

// Copes with any stage of a start and with a server already killed: without a process it just
// restores the environment and removes the directory.
void CupsServer::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Zero means still running. A server stopped by Freeze() does not act on SIGTERM, so it
        // lasts the full 20 seconds until SIGKILL, which works on a stopped process too.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    pid_ = -1;
    if (hadPreviousServer_) ::setenv("CUPS_SERVER", previousServer_.c_str(), 1);
    else ::unsetenv("CUPS_SERVER");
    std::error_code ignored;
    // The error code keeps this from throwing in the destructor. A hanging backend that is still
    // running ends once it sees its directory gone.
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

// The variable is set for this command through env, so it reaches this server even while the
// process's own CUPS_SERVER names another.
void CupsServer::Run(const std::string& command, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/env", "CUPS_SERVER=" + socket_, command};
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult result = RunCommand(argv);
    if (result.status != 0) throw std::runtime_error(command + " failed: " + result.err);
}

// The URI's scheme picks the backend and the rest is the output file:
// "qsltest:/tmp/qslcups-XXXXXX/out/runs" runs lib/backend/qsltest, which strips up to the first
// colon and appends to out/runs. A failing queue never creates its file.
std::string CupsServer::AddRawQueue(const std::string& name, bool failing, const std::string& errorPolicy) {
    const std::string out = dir_ + "/out/" + name;
    Run("lpadmin", {"-p", name, "-E", "-v", std::string(failing ? "qslfail:" : "qsltest:") + out, "-m", "raw", "-o",
                    "printer-error-policy=" + errorPolicy});
    return out;
}

// The job's bytes are in the returned file while the job is still printing, so a test can watch
// the file's size to know that printing has begun.
std::string CupsServer::AddHangingQueue(const std::string& name) {
    const std::string out = dir_ + "/out/" + name;
    Run("lpadmin", {"-p", name, "-E", "-v", "qslhang:" + out, "-m", "raw"});
    return out;
}

std::string CupsServer::AddSlowQueue(const std::string& name, std::chrono::milliseconds printing) {
    const std::string out = dir_ + "/out/" + name;
    // Written before the queue exists, as the backend reads it during a job. Adding 1000 and
    // dropping the first digit keeps the leading zeros: 1050 ms gives "1" and "1050", hence
    // "1.050".
    WriteFile(
        out + ".delay",
        std::to_string(printing.count() / 1000) + "." + std::to_string(1000 + printing.count() % 1000).substr(1) + "\n",
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    Run("lpadmin", {"-p", name, "-E", "-v", "qslslow:" + out, "-m", "raw"});
    return out;
}

// The release file stays, so later jobs on the same queue complete without hanging.
void CupsServer::Release(const std::string& name) { WriteFile(fs::path(dir_) / "out" / (name + ".release"), ""); }

std::string CupsServer::AddDriverQueue(const std::string& name, const std::string& model) {
    const std::string out = dir_ + "/out/" + name;
    Run("lpadmin", {"-p", name, "-E", "-v", "qsltest:" + out, "-m", model});
    return out;
}

// Jobs are appended, so this is the output of all the queue's jobs so far, run together.
std::string CupsServer::Printed(const std::string& name) const { return ReadFile(fs::path(dir_) / "out" / name); }

// lpstat -o lists unfinished jobs, so empty output means idle. A failing lpstat counts as not idle
// and is tried again until the time is up.
bool CupsServer::WaitIdle(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const CommandResult jobs = RunCommand({"/usr/bin/env", "CUPS_SERVER=" + socket_, "lpstat", "-o"});
        if (jobs.status == 0 && jobs.out.empty()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// SIGKILL gives cupsd no chance to end its backends or remove its socket. The directory is kept
// for Restart() and for backends still running.
void CupsServer::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

void CupsServer::Restart() {
    Kill();
    std::error_code ignored;
    // The killed server left its socket file behind; it is cleared so that the new one starts
    // without it.
    fs::remove(socket_, ignored);
    Launch();
}

// The kernel still accepts connections for a stopped process, so clients can connect but get no
// reply until Thaw().
void CupsServer::Freeze() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void CupsServer::Thaw() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

}  // namespace qsl::test
