#pragma once
// End-to-end test harness: runs a program in a pseudo-terminal, types keys
// into it and reads the screen back through a real terminal emulator
// (libvterm), the way an operator would see it.
//
//   qsl::e2e::ProgramOptions options;
//   options.program = QSLPRINT_BINARY;
//   options.workDir = dir.path();
//   qsl::e2e::PtyProgram run(options);
//   ASSERT_TRUE(run.WaitForText("MAIN MENU"));
//   run.Send("1\r");
//   ASSERT_TRUE(run.WaitForTextAt(17, 1, "DATE"));
//   EXPECT_EQ(run.screen().Foreground(17, 1), kYellow);
//   run.Send(qsl::e2e::keys::Esc);
//   EXPECT_EQ(run.WaitExit()->code, 0);
//
// Positions are 1-based (row, column) as on the program's own screen. Every
// Wait... function pumps the program's output while it waits and returns
// false (or nullopt) when the timeout passes; none of them sleeps a fixed
// time as a check.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace qsl::e2e {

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

enum class CursorShape { Block, Underline, Bar };

struct CursorState {
    int row = 1;
    int column = 1;
    bool visible = true;
    CursorShape shape = CursorShape::Block;
};

// A terminal screen fed with bytes: libvterm in UTF-8 mode with the
// alternate screen enabled. Usable on its own, to check renderer output.
class EmulatedScreen {
public:
    EmulatedScreen(int rows, int columns);
    ~EmulatedScreen();
    EmulatedScreen(const EmulatedScreen&) = delete;
    EmulatedScreen& operator=(const EmulatedScreen&) = delete;

    void Write(std::string_view bytes);
    void Resize(int rows, int columns);
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // The cell's character as Unicode (U+0020 for a cell never written).
    char32_t Char(int row, int column) const;
    // The code page 437 byte whose glyph the cell shows, if any.
    std::optional<std::uint8_t> Byte(int row, int column) const;
    // The PC colour (0 to 15: 1 blue, 4 red, 14 yellow, ...) the cell shows,
    // or -1 for the terminal's default colour. A blank shows no foreground
    // and the program may draw it in any: check only its background.
    int Foreground(int row, int column) const;
    int Background(int row, int column) const;
    bool Blink(int row, int column) const;
    // The row as UTF-8, and as code page 437 bytes ('?' where no byte fits).
    std::string RowText(int row) const;
    std::string RowBytes(int row) const;
    // The first (row, column) where `utf8` stands, searching row by row.
    std::optional<std::pair<int, int>> Find(std::string_view utf8) const;
    bool TextAt(int row, int column, std::string_view utf8) const;

    CursorState cursor() const;
    bool altScreen() const { return altScreen_; }
    int bells() const { return bells_; }

private:
    friend struct EmulatorCallbacks;
    VTerm* vt_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    CursorShape cursorShape_ = CursorShape::Block;
    bool altScreen_ = false;
    int bells_ = 0;
};

struct ProgramOptions {
    std::string program;  // path of the binary
    std::vector<std::string> arguments;
    std::string workDir = ".";                             // its current directory
    std::vector<std::pair<std::string, std::string>> env;  // added to the inherited environment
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
};

struct ExitStatus {
    bool exited = false;  // true: ended with `code`; false: killed by `signal`
    int code = 0;
    int signal = 0;
};

// A program running on the slave side of a fresh pseudo-terminal, with the
// master side pumped into an EmulatedScreen. The destructor kills a program
// still running.
class PtyProgram {
public:
    explicit PtyProgram(const ProgramOptions& options);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Types bytes as a terminal would send them (see keys::).
    void Send(std::string_view bytes);
    // Reads whatever output is there now into the screen.
    void Pump();

    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDefaultTimeout);
    bool WaitForText(std::string_view utf8, std::chrono::milliseconds timeout = kDefaultTimeout);
    bool WaitForTextAt(int row, int column, std::string_view utf8, std::chrono::milliseconds timeout = kDefaultTimeout);

    const EmulatedScreen& screen() const { return screen_; }
    // Every byte the program wrote to the terminal so far.
    const std::string& output() const { return output_; }

    // Changes the terminal size (the program gets SIGWINCH).
    void Resize(int rows, int columns);
    void Signal(int signal);
    // Closes the master side: for the program, the terminal is gone.
    void CloseMaster();
    // Waits for the end of the program, pumping its output meanwhile.
    std::optional<ExitStatus> WaitExit(std::chrono::milliseconds timeout = kDefaultTimeout);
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

private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the modes can be read after the end
    pid_t pid_ = -1;
    std::optional<ExitStatus> exit_;
    EmulatedScreen screen_;
    std::string output_;
};

// Describes the first byte of terminal output that would reach the screen
// as a control character: anything below 0x20 or 0x7F that is not part of
// an escape sequence, BEL, CR or LF, and UTF-8 encoded C1 controls. Empty
// when there is none.
std::string FindStrayControl(std::string_view output);

}  // namespace qsl::e2e
