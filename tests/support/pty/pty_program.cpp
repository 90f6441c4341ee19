// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pty/pty_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace qsl::pty {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at a condition that no output and no end of the
// program announce (a file that grows, a stopped process).
constexpr std::chrono::milliseconds kTick = 10ms;

// Reads errno, so it has to be called right after the failing call, before another call can
// overwrite it.
[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// Converts a time for poll. It rounds up, so that 0.3 ms left becomes 1 and not 0, which would
// make the wait loops spin; a negative time becomes 0, since poll takes a negative timeout as no
// limit.
int Milliseconds(Clock::duration time) {
    return static_cast<int>(std::max<long long>(std::chrono::ceil<std::chrono::milliseconds>(time).count(), 0));
}

// A descriptor that becomes readable when `pid` ends, or -1 where the
// kernel has none: the waits then see the end at their next tick.
int EndDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    // Where the kernel lacks the call, syscall itself returns -1, the same value as the branch
    // below.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

// Returns right after the fork, without waiting for the program to start. Failures up to the fork
// throw; in the child, a failed setup step ends it with code 126 and a failed execv with 127,
// which the caller sees through WaitExit.
PtyProgram::PtyProgram(const ProgramOptions& options)
    : emulateScreen_(options.emulateScreen),
      noteHighWater_(options.noteHighWater),
      screen_(options.rows, options.columns),
      started_(Clock::now()) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) Fail("openpty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

    // Everything the child needs is built before the fork.
    std::vector<std::string> argvStrings{options.program};
    argvStrings.insert(argvStrings.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    // These pointers lead into argvStrings, which must not change from here until execv.
    for (std::string& argument : argvStrings) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::pair<std::string, std::string>> env = options.env;
    // Both go behind the entries of options.env, and the child sets the variables in order, so
    // they win over an entry of the same name there.
    if (options.pauseStep) env.emplace_back("QSLPRINT_PAUSE_STEP_US", std::to_string(options.pauseStep->count()));
    if (options.term) env.emplace_back("TERM", *options.term);
    // The inherited descriptors are first moved above every number they
    // take in the child, so that none overwrites another before its turn.
    int above = 3;
    // With {5, 3} and {3, 4}, `above` becomes 5 and the copies get numbers from 5 up. Putting the
    // first at 3 then closes the original 3, but its copy still serves for 4.
    for (const auto& [here, there] : options.descriptors) above = std::max(above, there + 1);

    std::optional<gid_t> otherGroup;
    if (options.otherUser) {
        const passwd* user = ::getpwuid(*options.otherUser);
        // A user without a passwd entry gets a group with the same number as the user.
        otherGroup = user != nullptr ? user->pw_gid : static_cast<gid_t>(*options.otherUser);
    }

    pid_ = ::fork();
    if (pid_ < 0) Fail("fork");
    if (pid_ == 0) {
        ::setsid();
        // Only a session leader without a terminal can take one as its controlling terminal, hence
        // setsid first. In the other branch the groups change before the user, because setuid
        // gives up the right to change them.
        if (!options.otherUser) {
            ::ioctl(slave_, TIOCSCTTY, 0);
        } else if (::setgroups(0, nullptr) != 0 || ::setgid(*otherGroup) != 0 || ::setuid(*options.otherUser) != 0) {
            ::_exit(126);
        }
        // Copied before the terminal takes 0, 1 and 2, as a descriptor to pass on may have one of
        // these numbers itself.
        std::vector<int> moved;
        for (const auto& [here, there] : options.descriptors) moved.push_back(::fcntl(here, F_DUPFD_CLOEXEC, above));
        ::dup2(slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(slave_, 2);
        ::close(master_);
        // Closed before the loop below, which may put an inherited descriptor at this very number.
        if (slave_ > 2) ::close(slave_);
        for (std::size_t i = 0; i < moved.size(); ++i) {
            const int there = options.descriptors[i].second;
            if (moved[i] < 0 || ::dup2(moved[i], there) != there) ::_exit(126);
            ::fcntl(there, F_SETFD, 0);
        }
        // A signal mask survives execv, so signals blocked in this process would stay blocked in
        // the program.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // As a shell at a terminal starts a program: Ctrl+C and Ctrl+\ reach
        // it, also when this process runs where they are ignored (a job in
        // the background of a script).
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        // The directory changes before execv, so a relative options.program is looked up from
        // workDir.
        if (::chdir(options.workDir.c_str()) != 0) ::_exit(126);
        // _exit skips the exit handlers and stdio buffers copied from this process, which would
        // otherwise run or be written a second time. The function must therefore flush its own
        // stdio output.
        if (options.function) ::_exit(options.function());
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The number cannot have passed to another process yet, even if the program has already ended:
    // it stays taken until Reap collects it.
    pidfd_ = EndDescriptor(pid_);
}

PtyProgram::~PtyProgram() {
    // Once exit_ is set the program has been reaped and its number may belong to another process,
    // so nothing is killed then.
    if (pid_ > 0 && !exit_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) ::close(pidfd_);
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

// The master does not block, so a write may take only part of the bytes; the loop goes on with the
// rest. After CloseMaster the bytes are dropped without an error.
void PtyProgram::Send(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
        const ssize_t count = ::write(master_, bytes.data(), bytes.size());
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EAGAIN) {
            Pump();  // the program's output may be what holds it up
            pollfd out{master_, POLLOUT, 0};
            ::poll(&out, 1, 10);
        } else if (count < 0 && errno != EINTR) {
            Fail("write to the pty");
        }
    }
}

void PtyProgram::Pump() {
    if (master_ < 0) return;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        // Ends the loop when nothing is left to read for now (EAGAIN) as well as on an error. As
        // slave_ stays open here, the program's end does not hang up the master; the waits learn
        // of it from the process.
        if (count <= 0) return;
        if (!firstOutput_) firstOutput_ = Clock::now();
        const std::string_view bytes(buffer, static_cast<std::size_t>(count));
        output_ += bytes;
        if (emulateScreen_) screen_.Write(bytes);
        if (noteHighWater_) NoteHighWater();
    }
}

// Only waits and reads nothing: callers go round their loop to pump and check again. With neither
// descriptor to watch, poll just sleeps for the timeout.
void PtyProgram::Poll(std::chrono::milliseconds timeout, bool orEnd) {
    pollfd fds[2];
    nfds_t count = 0;
    if (master_ >= 0) fds[count++] = pollfd{master_, POLLIN, 0};
    // Once seen, the end stays readable: it would wake every wait at once.
    const bool end = orEnd && pidfd_ >= 0 && !endSeen_;
    if (end) fds[count++] = pollfd{pidfd_, POLLIN, 0};
    ::poll(fds, count, Milliseconds(timeout));
    // The process descriptor was added last, so it is at count - 1 with or without the master.
    if (end && (fds[count - 1].revents & POLLIN) != 0) endSeen_ = true;
}

void PtyProgram::PumpFor(std::chrono::milliseconds time) {
    const Clock::time_point end = Clock::now() + time;
    for (;;) {
        Pump();
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) return;
        Poll(std::chrono::ceil<std::chrono::milliseconds>(left), false);
    }
}

// The condition is checked after each Pump, so it sees the latest output, and at least once even
// with a timeout of zero. With 35 ms left, one wait lasts 10 ms at most, so that changes without
// output are noticed too.
bool PtyProgram::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        Pump();
        if (condition()) return true;
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        Poll(std::min(std::chrono::ceil<std::chrono::milliseconds>(left), kTick), true);
    }
}

bool PtyProgram::WaitForText(std::string_view utf8, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return screen_.Find(utf8).has_value(); }, timeout);
}

bool PtyProgram::WaitForTextAt(int row, int column, std::string_view utf8, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return screen_.TextAt(row, column, utf8); }, timeout);
}

// Searches the collected output anew each time, so bytes split between two reads are still found.
bool PtyProgram::WaitForOutput(std::string_view bytes, std::chrono::milliseconds timeout, std::size_t from) {
    return WaitUntil([&] { return output_.find(bytes, from) != std::string::npos; }, timeout);
}

std::optional<double> PtyProgram::MillisecondsTo(std::string_view keys, std::string_view bytes,
                                                 std::chrono::milliseconds timeout) {
    // Takes in earlier output first, so that an older occurrence of `bytes` lies before `from` and
    // does not count.
    Pump();
    const std::size_t from = output_.size();
    const Clock::time_point start = Clock::now();
    Send(keys);
    if (!WaitForOutput(bytes, timeout, from)) return std::nullopt;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void PtyProgram::Resize(int rows, int columns) {
    // Output already waiting was written for the old size, so it goes to the screen before that
    // changes.
    Pump();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
    screen_.Resize(rows, columns);
}

void PtyProgram::Signal(int signal) {
    if (pid_ > 0 && !exit_) ::kill(pid_, signal);
}

void PtyProgram::CloseMaster() {
    Pump();
    ::close(master_);
    master_ = -1;
}

// Does not block, whatever the flags. False can mean running or ended, so callers look at exit_
// for the end; once that is set, the process is not asked about again.
bool PtyProgram::Reap(int flags) {
    if (exit_) return false;
    int status = 0;
    rusage usage{};
    if (::wait4(pid_, &status, flags | WNOHANG, &usage) != pid_) return false;
    if (WIFSTOPPED(status)) return true;
    // An exit with code 3 gives {true, 3, 0}, a death by SIGKILL {false, 0, 9}.
    exit_ = WIFEXITED(status) ? ExitStatus{true, WEXITSTATUS(status), 0, usage}
                              : ExitStatus{false, 0, WIFSIGNALED(status) ? WTERMSIG(status) : 0, usage};
    return false;
}

std::optional<ExitStatus> PtyProgram::WaitExit(std::chrono::milliseconds timeout) {
    WaitUntil(
        [&] {
            Reap(0);
            return exit_.has_value();
        },
        timeout);
    // The program may have written more between the last Pump of the wait and its end.
    Pump();
    return exit_;
}

std::optional<ExitStatus> PtyProgram::WaitExitUnread(std::chrono::milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        Reap(0);
        if (exit_) return exit_;
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) return std::nullopt;
        if (pidfd_ >= 0) {
            pollfd ended{pidfd_, POLLIN, 0};
            ::poll(&ended, 1, Milliseconds(left));
        } else {
            std::this_thread::sleep_for(std::min<Clock::duration>(left, 1ms));
        }
    }
}

// Each turn waits up to 50 ms, so the default 5 s allow about 100 presses, and the last turn can
// run slightly past the timeout.
std::optional<ExitStatus> PtyProgram::PressUntilExit(std::string_view key, std::chrono::milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (!exit_ && Clock::now() < end) {
        Send(key);
        WaitExit(50ms);
    }
    return exit_;
}

// A stop is reported only once, so a second call waits for a new one. If the program ends instead,
// this runs to its timeout and returns false, with exit_ set.
bool PtyProgram::WaitStopped(std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return Reap(WUNTRACED); }, timeout);
}

termios PtyProgram::Modes() const {
    termios modes{};
    if (::tcgetattr(slave_, &modes) != 0) Fail("tcgetattr");
    return modes;
}

int PtyProgram::StatusFlags() const {
    const int flags = ::fcntl(slave_, F_GETFL);
    if (flags < 0) Fail("fcntl");
    return flags;
}

// The write may block until the master is read, so it runs in a thread of its own while this one
// pumps.
ssize_t PtyProgram::WriteAsNextProgram(std::string_view bytes) {
    std::atomic<bool> done{false};
    ssize_t result = 0;
    int error = 0;
    std::thread writer([&] {
        result = ::write(slave_, bytes.data(), bytes.size());
        error = errno;
        done = true;
    });
    while (!done) {
        Pump();
        pollfd in{master_, POLLIN, 0};
        ::poll(&in, 1, 10);
    }
    writer.join();
    Pump();
    // errno belongs to each thread, and Pump changes it here, so the writer's value is put back
    // last.
    errno = error;
    return result;
}

// Counted from just before the pty was opened to the moment Pump read the first bytes, so the fork
// and the program's loading are included.
std::optional<double> PtyProgram::FirstOutputMs() const {
    if (!firstOutput_) return std::nullopt;
    return std::chrono::duration<double, std::milli>(*firstOutput_ - started_).count();
}

// Reads VmHWM of the running program. Its ru_maxrss is no use for this: it
// counts the time between fork and exec, when the child still shares the
// memory of the process that started it.
void PtyProgram::NoteHighWater() {
    if (exit_) return;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
        // Skips the six characters of the label; atol passes over the blanks and stops before the
        // unit. An ended but unreaped program has no such line, and the last value stays.
        if (line.rfind("VmHWM:", 0) == 0) highWaterKiB_ = std::max(highWaterKiB_, std::atol(line.c_str() + 6));
    }
}

// Shows only output that has already been pumped.
std::string Dump(const PtyProgram& run) {
    std::string text;
    for (int row = 1; row <= run.screen().rows(); ++row) text += run.screen().RowText(row) + "\n";
    return text;
}

}  // namespace qsl::pty
