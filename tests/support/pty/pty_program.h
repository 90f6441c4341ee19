// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the tests and the benchmarks run a program in a pseudo-terminal:
// it types keys into it, reads what it writes (into a real terminal emulator,
// libvterm, for the tests to read the screen back the way an operator would
// see it), changes the terminal's size, sends signals and waits for the end.
//
//   qsl::pty::ProgramOptions options;
//   options.program = QSLPRINT_BINARY;
//   options.workDir = dir.path();
//   qsl::pty::PtyProgram run(options);
//   ASSERT_TRUE(run.WaitForText("MAIN MENU"));
//   run.Send("1\r");
//   ASSERT_TRUE(run.WaitForTextAt(17, 1, "DATE"));
//   EXPECT_EQ(run.screen().Foreground(17, 1), kYellow);
//   run.Send(qsl::pty::keys::Esc);
//   EXPECT_EQ(run.WaitExit()->code, 0);
//
// Positions are 1-based (row, column) as on the program's own screen. Every
// Wait... function reads the program's output while it waits, wakes as soon
// as output comes or the program ends, and returns false (or nullopt) when
// the timeout passes; none of them sleeps a fixed time as a check.
//
// For the benchmarks it also keeps the time of the first output, the
// program's peak memory (VmHWM) as read while it runs, and its resource use
// at the end.

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pty/emulated_screen.h"

namespace qsl::pty {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultTimeout = 5s;

// Byte strings of keys as an xterm sends them.
namespace keys {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Esc = "\x1b";  // pause longer than 50 ms before the next key
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view CtrlC = "\x03";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
inline constexpr std::string_view Home = "\x1b[H";
inline constexpr std::string_view End = "\x1b[F";
inline constexpr std::string_view Ins = "\x1b[2~";
inline constexpr std::string_view Del = "\x1b[3~";
inline constexpr std::string_view CtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view CtrlRight = "\x1b[1;5C";
inline constexpr std::string_view CtrlEnd = "\x1b[1;5F";
inline constexpr std::string_view F1 = "\x1bOP";
}  // namespace keys

struct ProgramOptions {
    std::string program;  // path of the binary
    std::vector<std::string> arguments;
    // Run in the child in place of `program`, which ends with its result:
    // code of this process on a terminal of its own.
    std::function<int()> function;
    std::string workDir = ".";                             // its current directory
    std::vector<std::pair<std::string, std::string>> env;  // added to the inherited environment
    // Its TERM; nullopt: the one this process has.
    std::optional<std::string> term = "xterm-256color";
    // Descriptors of this process it inherits: {descriptor here, its number there}.
    std::vector<std::pair<int, int>> descriptors;
    int rows = 25;
    int columns = 80;
    // The program's pause step (QSLPRINT_PAUSE_STEP_US); short, so that the
    // title pause does not hold every test up. nullopt: the program's own.
    std::optional<std::chrono::microseconds> pauseStep = std::chrono::microseconds(100);
    // Runs the program as this user, the way `su USER -c` does (root only):
    // in a session of its own, without the terminal as its controlling one,
    // and the terminal still root's. The program can open the terminal again
    // neither by name nor as /dev/tty.
    std::optional<uid_t> otherUser;
    // Feeds the output to the screen (libvterm). A benchmark leaves it off,
    // so that its times hold only the program's own work and the pty's.
    bool emulateScreen = true;
    // Reads the program's VmHWM at every read of its output (highWaterKiB()).
    bool noteHighWater = false;
};

struct ExitStatus {
    bool exited = false;  // true: ended with `code`; false: killed by `signal`
    int code = 0;
    int signal = 0;
    rusage usage{};  // its resource use, as wait4 gives it
};

// A program running on the slave side of a fresh pseudo-terminal, its
// output read from the master side. The destructor kills a program still
// running.
class PtyProgram {
public:
    explicit PtyProgram(const ProgramOptions& options);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Types bytes as a terminal would send them (see keys::), reading the
    // output meanwhile if the program does not take them at once.
    void Send(std::string_view bytes);
    // Reads whatever output is there now.
    void Pump();
    // Reads the output for `time`, whatever comes.
    void PumpFor(std::chrono::milliseconds time);

    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDefaultTimeout);
    bool WaitForText(std::string_view utf8, std::chrono::milliseconds timeout = kDefaultTimeout);
    bool WaitForTextAt(int row, int column, std::string_view utf8, std::chrono::milliseconds timeout = kDefaultTimeout);
    // Waits for `bytes` in the output from byte `from` on, as the program
    // wrote them (whatever the screen makes of them).
    bool WaitForOutput(std::string_view bytes, std::chrono::milliseconds timeout = kDefaultTimeout,
                       std::size_t from = 0);
    // Types `keys` and waits for `bytes` in the output that comes after
    // them: the milliseconds that took, or nullopt after `timeout`.
    std::optional<double> MillisecondsTo(std::string_view keys, std::string_view bytes,
                                         std::chrono::milliseconds timeout);

    // The screen (never written to without options.emulateScreen).
    const EmulatedScreen& screen() const { return screen_; }
    // Every byte the program wrote to the terminal so far.
    const std::string& output() const { return output_; }

    // Changes the terminal size (the program gets SIGWINCH).
    void Resize(int rows, int columns);
    void Signal(int signal);
    // Closes the master side: for the program, the terminal is gone.
    void CloseMaster();
    // Waits for the end of the program, reading its output meanwhile.
    std::optional<ExitStatus> WaitExit(std::chrono::milliseconds timeout = kDefaultTimeout);
    // Waits for the end of the program without reading its terminal.
    std::optional<ExitStatus> WaitExitUnread(std::chrono::milliseconds timeout = kDefaultTimeout);
    // Types `key` again and again until the program ends: for the closing
    // sequence of a stop, which drops the keys typed during its short pause.
    std::optional<ExitStatus> PressUntilExit(std::string_view key, std::chrono::milliseconds timeout = kDefaultTimeout);
    // Waits until the program is stopped (after SIGTSTP), before a SIGCONT.
    bool WaitStopped(std::chrono::milliseconds timeout = kDefaultTimeout);
    // The terminal modes as they stand now (after the end: as the program
    // left them).
    termios Modes() const;
    // The file status flags (O_NONBLOCK, ...) of the terminal's open file
    // that the program's standard streams share with whoever started it,
    // as a shell holds it.
    int StatusFlags() const;
    // Writes `bytes` to the terminal through that same open file in one
    // call, as the next program started there would, and pumps the output
    // meanwhile. The call's result: the count written, or -1 with errno.
    ssize_t WriteAsNextProgram(std::string_view bytes);
    pid_t pid() const { return pid_; }

    // Milliseconds from the start to the first byte of output read, if any.
    std::optional<double> FirstOutputMs() const;
    // The most memory the program has had resident, as last read while it
    // ran (options.noteHighWater); 0 before the first reading.
    long highWaterKiB() const { return highWaterKiB_; }

private:
    // Waits up to `timeout` for output, or for the end of the program if
    // `orEnd`.
    void Poll(std::chrono::milliseconds timeout, bool orEnd);
    // Reaps the program if it has ended (or with WUNTRACED stopped); true
    // if it is stopped.
    bool Reap(int flags);
    void NoteHighWater();

    int master_ = -1;
    int slave_ = -1;  // kept open so the modes can be read after the end
    int pidfd_ = -1;  // readable once the program has ended
    bool endSeen_ = false;
    pid_t pid_ = -1;
    bool emulateScreen_;
    bool noteHighWater_;
    std::optional<ExitStatus> exit_;
    EmulatedScreen screen_;
    std::string output_;
    std::chrono::steady_clock::time_point started_;
    std::optional<std::chrono::steady_clock::time_point> firstOutput_;
    long highWaterKiB_ = 0;
};

// The screen as text, a line a row: for failure messages.
std::string Dump(const PtyProgram& run);

}  // namespace qsl::pty
