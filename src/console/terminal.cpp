// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "files/failure.h"
#include "text/cp437.h"

namespace qsl {

namespace {

// Alternate screen; then whatever an earlier program may have left set that
// would bend the drawing: scroll region, insert mode, origin mode (reset);
// autowrap off, cursor hidden. Back from a stop that did not give the
// terminal back, only the modes are set again: the alternate screen once
// more would save the cursor of the alternate screen over the operator's.
constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[r\x1b[4l\x1b[?6l\x1b[?7l\x1b[?25l";
constexpr std::string_view kModesSequence = kEnterSequence.substr(8);
// SGR reset, default cursor shape, cursor shown, autowrap on, normal screen.
constexpr char kRestoreSequence[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

// How long the terminal may take to accept the restoring sequence.
constexpr std::chrono::milliseconds kRestoreWait{250};

constexpr std::array<int, 7> kHandledSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};
// Every other signal whose default action ends the process: the terminal is
// given back before it does. The real-time signals are added at run time.
constexpr std::array<int, 16> kFatalSignals = {SIGSEGV,   SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGUSR1,
                                               SIGUSR2,   SIGALRM, SIGPWR,    SIGXCPU, SIGSYS,  SIGTRAP,
                                               SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO};

bool IsFatal(int signal) {
    for (int fatal : kFatalSignals)
        if (fatal == signal) return true;
    return signal >= SIGRTMIN && signal <= SIGRTMAX;
}

// Numbers the stops and continues from outside in the order they came, so
// that a stop whose continue came already is not carried out. Kept apart
// from SignalEdge, which is reset by assignment.
std::atomic<unsigned long> signalCount{0};
std::atomic<unsigned long> lastStop{0};
std::atomic<unsigned long> lastContinue{0};

// The one piece of process-wide state: what the signal handlers need to
// reach, set while a Terminal exists.
struct SignalEdge {
    bool active = false;
    int pipeRead = -1;
    int pipeWrite = -1;
    int input = -1;
    int output = -1;            // where the program writes
    bool sharedOutput = false;  // output is the open file of whoever started the program
    int outputFlags = 0;        // its file status flags as found (when shared)
    termios saved{};
    std::array<struct sigaction, NSIG> old{};  // by signal number
};

SignalEdge edge;

// The shared open file's writes block; while a stop from outside ends the
// program, they do not, so that a write the terminal does not take comes
// back. Giving the terminal back puts the flags back as they were found.
void StopBlockingSharedOutput() {
    if (edge.sharedOutput) ::fcntl(edge.output, F_SETFL, edge.outputFlags | O_NONBLOCK);
}

void RestoreSharedOutputFlags() {
    if (edge.sharedOutput) ::fcntl(edge.output, F_SETFL, edge.outputFlags);
}

// Hands the signal to the wait loop through the self-pipe.
extern "C" void OnSignal(int signal) {
    const int savedErrno = errno;
    if (signal == SIGTSTP) lastStop = ++signalCount;
    if (signal == SIGCONT) lastContinue = ++signalCount;
    if (signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT) StopBlockingSharedOutput();
    const auto byte = static_cast<unsigned char>(signal);
    (void)!::write(edge.pipeWrite, &byte, 1);
    errno = savedErrno;
}

// Gives the terminal back with async-signal-safe calls only (the output does
// not block, so a stalled terminal cannot hold this up), then lets the
// signal take its default course.
extern "C" void OnFatal(int signal) {
    ::tcsetattr(edge.input, TCSANOW, &edge.saved);
    StopBlockingSharedOutput();
    (void)!::write(edge.output, kRestoreSequence, sizeof kRestoreSequence - 1);
    RestoreSharedOutputFlags();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void Install(int signal, void (*handler)(int), int flags, struct sigaction* old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, old);
}

// An open file of its own for the terminal on `fd`, not blocking: the file
// status flags of the one on `fd` belong to whoever started the program
// (the shell), and a flag set there would outlive a program killed before
// it could put it back. The terminal is opened again by the name of `fd`,
// else as the controlling terminal; -1 when neither is the same terminal or
// opens (a terminal of another user, reached through su).
int OpenOwnOutput(int fd) {
    unsigned int device = 0;
    if (::ioctl(fd, TIOCGDEV, &device) != 0) return -1;
    char byName[32];
    std::snprintf(byName, sizeof byName, "/proc/self/fd/%d", fd);
    for (const char* path : {static_cast<const char*>(byName), "/dev/tty"}) {
        const int own = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (own < 0) continue;
        unsigned int ownDevice = 0;
        if (::ioctl(own, TIOCGDEV, &ownDevice) == 0 && ownDevice == device) return own;
        ::close(own);
    }
    return -1;
}

}  // namespace

Terminal::Terminal(std::chrono::microseconds pauseStep, int inputFd, int outputFd)
    : input_(inputFd), output_(outputFd), pauseStep_(pauseStep) {
    if (edge.active) throw std::logic_error("a second Terminal");
    if (::tcgetattr(input_, &saved_) != 0) throw Failure("Device unavailable");
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw Failure("Too many files");
    // Output that never blocks: a terminal that takes nothing (a stalled
    // link) must not keep a stop from outside waiting. Without an open file
    // of its own, the program writes through the shared one, blocking.
    const int own = OpenOwnOutput(outputFd);
    if (own >= 0) output_ = own;
    edge.active = true;
    edge.pipeRead = fds[0];
    edge.pipeWrite = fds[1];
    edge.input = input_;
    edge.output = output_;
    edge.sharedOutput = own < 0;
    edge.outputFlags = own < 0 ? std::max(::fcntl(output_, F_GETFL), 0) : 0;
    edge.saved = saved_;
    shown_.traits = TraitsOfTerminal(std::getenv("TERM"));
    for (int signal : kHandledSignals) Install(signal, OnSignal, SA_RESTART, &edge.old[signal]);
    for (int signal = 1; signal < NSIG; ++signal)
        if (IsFatal(signal)) Install(signal, OnFatal, SA_RESETHAND, &edge.old[signal]);
    Install(SIGPIPE, SIG_IGN, 0, &edge.old[SIGPIPE]);
    // A file grown past its limit is the program's own disk error (EFBIG).
    Install(SIGXFSZ, SIG_IGN, 0, &edge.old[SIGXFSZ]);
    try {
        EnterRawMode();
    } catch (...) {
        // The terminal went away while it was being set up.
        Release();
        throw;
    }
}

Terminal::~Terminal() { Release(); }

void Terminal::Release() {
    RestoreTerminal();
    for (int signal : kHandledSignals) ::sigaction(signal, &edge.old[signal], nullptr);
    for (int signal = 1; signal < NSIG; ++signal)
        if (IsFatal(signal)) ::sigaction(signal, &edge.old[signal], nullptr);
    ::sigaction(SIGPIPE, &edge.old[SIGPIPE], nullptr);
    ::sigaction(SIGXFSZ, &edge.old[SIGXFSZ], nullptr);
    ::close(edge.pipeRead);
    ::close(edge.pipeWrite);
    if (!edge.sharedOutput) ::close(output_);
    edge = SignalEdge{};
}

bool Terminal::StandardStreamsAreTerminals() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

void Terminal::EnterRawMode() {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: keys typed before the start are kept.
    ::tcsetattr(input_, TCSANOW, &raw);
    WriteAll(onAlternateScreen_ ? kModesSequence : kEnterSequence);
    onAlternateScreen_ = true;
    shown_.Forget();
    sizeChecked_ = false;
}

void Terminal::RestoreTerminal() {
    // The modes first: whoever sees the normal screen back may type at once.
    // The terminal may be gone already; nothing more can be done then.
    ::tcsetattr(input_, TCSANOW, &saved_);
    // The terminal may be slow to take it: wait a little for it, but not for
    // a terminal that has stalled for good.
    StopBlockingSharedOutput();
    std::string_view rest(kRestoreSequence, sizeof kRestoreSequence - 1);
    const Clock::time_point giveUp = Clock::now() + kRestoreWait;
    while (!rest.empty()) {
        const ssize_t count = ::write(output_, rest.data(), rest.size());
        if (count > 0) {
            rest.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now()).count();
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || left <= 0) break;
        pollfd out{output_, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(left));
    }
    RestoreSharedOutputFlags();
    onAlternateScreen_ = false;
}

Key Terminal::ReadKey(Screen& screen) {
    for (;;) {
        Present(screen);
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        WaitForEvents(std::nullopt);
    }
}

void Terminal::Pause(Screen& screen, int steps) {
    // Only the time the screen is seen counts: while the size notice stands
    // (inside Present) the pause holds, and goes on with what it has left.
    Clock::duration left = pauseStep_ * std::max(steps, 0);
    Present(screen);
    while (left > Clock::duration::zero()) {
        const Clock::time_point start = Clock::now();
        WaitForEvents(start + left);
        left -= Clock::now() - start;
        Present(screen);
    }
}

void Terminal::DiscardKeys() {
    HandlePendingSignals();
    ::tcflush(input_, TCIFLUSH);
    decoder_.Clear();
    keys_.clear();
}

void Terminal::Present(Screen& screen) {
    for (;;) {
        if (!sizeChecked_) {
            sizeChecked_ = true;
            tooSmall_ = !LargeEnough();
            if (tooSmall_) ShowSizeNotice();
        }
        if (!tooSmall_) break;
        WaitForEvents(std::nullopt);
    }
    const std::string bytes = Render(shown_, screen, screen.TakeBeeps());
    if (!bytes.empty()) WriteAll(bytes);
}

bool Terminal::LargeEnough() const {
    winsize size{};
    if (::ioctl(output_, TIOCGWINSZ, &size) != 0) return true;
    if (size.ws_row == 0 || size.ws_col == 0) return true;  // a terminal that does not tell
    return size.ws_row >= kRows && size.ws_col >= kColumns;
}

void Terminal::ShowSizeNotice() {
    winsize size{};
    std::size_t width = kSizeNotice.size();
    if (::ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) width = std::min<std::size_t>(width, size.ws_col);
    std::string bytes = "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[?25l";
    bytes += kSizeNotice.substr(0, width);
    WriteAll(bytes);
    shown_.Forget();
}

void Terminal::WaitForEvents(std::optional<Clock::time_point> until) {
    std::optional<Clock::time_point> wake = until;
    if (const auto deadline = decoder_.Deadline(); deadline && (!wake || *deadline < *wake)) wake = deadline;
    timespec timeout{};
    timespec* timeoutPointer = nullptr;
    if (wake) {
        const auto left = std::max(*wake - Clock::now(), Clock::duration::zero());
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout.tv_sec = static_cast<std::time_t>(nanoseconds / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        timeoutPointer = &timeout;
    }
    std::array<pollfd, 2> fds = {pollfd{input_, POLLIN, 0}, pollfd{edge.pipeRead, POLLIN, 0}};
    const int ready = ::ppoll(fds.data(), fds.size(), timeoutPointer, nullptr);
    if (ready < 0 && errno != EINTR) StopBySignal(SIGHUP);
    // Typed keys first, so that a Break queues behind what came before it.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadInput();
    decoder_.Feed({}, Clock::now());
    TakeDecodedKeys();
    HandlePendingSignals();
}

void Terminal::ReadInput() {
    char buffer[4096];
    const ssize_t count = ::read(input_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input or EIO: the terminal was closed, which is a hang-up.
    if (count <= 0) StopBySignal(SIGHUP);
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(count)), Clock::now());
    TakeDecodedKeys();
}

void Terminal::TakeDecodedKeys() {
    while (const std::optional<Key> key = decoder_.PopKey()) keys_.push_back(*key);
}

void Terminal::HandlePendingSignals() {
    while (!heldSignals_.empty()) {
        const int signal = heldSignals_.front();
        heldSignals_.erase(heldSignals_.begin());
        HandleSignal(signal);
    }
    unsigned char signals[64];
    for (;;) {
        const ssize_t count = ::read(edge.pipeRead, signals, sizeof signals);
        if (count <= 0) return;
        for (ssize_t i = 0; i < count; ++i) HandleSignal(signals[i]);
    }
}

bool Terminal::BreakWaiting() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const Key& key) { return key.isBreak; });
}

void Terminal::HandleSignal(int signal) {
    switch (signal) {
        case SIGINT: keys_.push_back(Key::Break()); break;
        case SIGWINCH:
            sizeChecked_ = false;
            shown_.Forget();
            break;
        case SIGTSTP:
            // A stop whose continue came already is over: the terminal stays.
            if (lastContinue.load() > lastStop.load()) break;
            RestoreTerminal();
            StopUnlessContinued();
            // Running again: SIGCONT follows through the pipe as well.
            EnterRawMode();
            break;
        case SIGCONT: EnterRawMode(); break;
        default:  // SIGTERM, SIGHUP, SIGQUIT
            StopBySignal(signal);
    }
}

void Terminal::StopUnlessContinued() {
    // A continue that came after the latest stop has been spent on a process
    // that was running: stopping now would wait for one that never comes.
    // SIGCONT is held back from the last look to the stop, so that one
    // arriving in between is seen pending.
    sigset_t continueSignal, old;
    sigemptyset(&continueSignal);
    sigaddset(&continueSignal, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &continueSignal, &old);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    // SIGSTOP, not SIGTSTP: a stop from the terminal would be thrown away in
    // a process group that no shell controls.
    if (lastContinue.load() < lastStop.load() && sigismember(&pending, SIGCONT) == 0) ::raise(SIGSTOP);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void Terminal::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(output_, bytes.data(), bytes.size());
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitForOutput();
        } else if (count < 0 && errno != EINTR) {
            StopBySignal(SIGHUP);
        }
    }
}

void Terminal::WaitForOutput() {
    std::array<pollfd, 2> fds = {pollfd{output_, POLLOUT, 0}, pollfd{edge.pipeRead, POLLIN, 0}};
    if (::ppoll(fds.data(), fds.size(), nullptr, nullptr) < 0 && errno != EINTR) StopBySignal(SIGHUP);
    if ((fds[1].revents & POLLIN) == 0) return;
    // A stop from outside ends the program in the middle of a frame; the
    // rest waits until the frame is out, since it draws (or stops) itself.
    unsigned char signals[64];
    for (;;) {
        const ssize_t count = ::read(edge.pipeRead, signals, sizeof signals);
        if (count <= 0) return;
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = signals[i];
            if (signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT) StopBySignal(signal);
            heldSignals_.push_back(signal);
        }
    }
}

void Terminal::StopBySignal(int signal) { throw ProgramStop{128 + signal, {}, signal}; }

int EndAfterStop(const ProgramStop& stop) {
    std::string text;
    for (const std::string& line : stop.lines) {
        for (unsigned char c : line) text += cp437::ToUtf8(c);
        text += "\r\n";
    }
    if (!text.empty()) (void)!::write(STDOUT_FILENO, text.data(), text.size());
    if (stop.signal != 0) {
        std::signal(stop.signal, SIG_DFL);
        std::raise(stop.signal);
    }
    return stop.status;
}

}  // namespace qsl
