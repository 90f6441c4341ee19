// SPDX-License-Identifier: GPL-3.0-or-later
// bench_console [IDLE_SECONDS]: what drawing and the terminal edge cost, each
// figure beside its peer or floor, as rows of the README's table:
//   - bytes sent for each change against what ncursesw sends for the same
//     cells (ncurses_peer in an 80 x 25 pty, TERM=xterm-256color): the seven
//     pictures drawn new, a blank and a random picture, the text window
//     scrolled by one and by two rows, a typed character;
//   - bytes sent for a whole new picture against the UTF-8 bytes of its
//     glyphs alone, and bytes per character echoed while an answer is typed;
//   - the time of a Render;
//   - a key to its echo through a pty: qslprint at the callsign prompt,
//     ncurses_peer (add_wch and refresh), and a raw echo (read, write) as the
//     floor;
//   - exec to the title drawn: qslprint's whole title frame against
//     /bin/echo's one word, through the same pty launcher;
//   - the CPU time and wake-ups of a Terminal waiting for a key, measured
//     on that process alone from outside.

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/renderer.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "console/terminal.h"
#include "shared/figure_table.h"
#include "shared/measured_run.h"
#include "shared/ncurses_peer_client.h"
#include "support/profile_line.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"
#include "support/station_dir.h"
#include "text/color.h"
#include "text/cp437.h"

namespace {

using namespace std::chrono_literals;
using qsl::bench::Format;
using qsl::bench::Median;
using qsl::bench::NcursesPeer;
using qsl::bench::Times;
using Clock = std::chrono::steady_clock;

const qsl::bench::FigureTable kTable("bench_console");

std::size_t GlyphBytes(const qsl::Screen& screen) {
    std::size_t bytes = 0;
    for (int row = 1; row <= qsl::kRows; ++row)
        for (int column = 1; column <= qsl::kColumns; ++column)
            bytes += qsl::cp437::ToUtf8(screen.At(row, column).ch).size();
    return bytes;
}

// A picture like the program's forms: a double frame, shaded bars, labels
// and fields in many colours.
qsl::Screen BusyPicture() {
    qsl::Screen screen;
    std::mt19937 random(25);
    for (int row = 1; row <= qsl::kRows; ++row) {
        for (int column = 1; column <= qsl::kColumns; ++column) {
            const bool edge = row == 1 || row == qsl::kRows || column == 1 || column == qsl::kColumns;
            screen.At(row, column) = qsl::Cell{static_cast<std::uint8_t>(edge ? 0xCD : ' '), 0x1F};
        }
        screen.At(row, 1).ch = 0xBA;
        screen.At(row, qsl::kColumns).ch = 0xBA;
        // A few coloured runs per row: a label, a field, a shade bar.
        int column = 3;
        while (column < 75) {
            const int length = std::uniform_int_distribution<int>(4, 14)(random);
            const auto attr = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
            const bool shade = std::uniform_int_distribution<int>(0, 3)(random) == 0;
            for (int i = 0; i < length && column < 78; ++i, ++column) {
                const auto letter = static_cast<std::uint8_t>('A' + (row * 7 + column) % 26);
                screen.At(row, column) = qsl::Cell{shade ? qsl::kShadeChar : letter, attr};
            }
            column += 2;
        }
    }
    return screen;
}

qsl::Screen RandomCells() {
    qsl::Screen screen;
    std::mt19937 random(80);
    for (int row = 1; row <= qsl::kRows; ++row)
        for (int column = 1; column <= qsl::kColumns; ++column)
            screen.At(row, column) =
                qsl::Cell{static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256)};
    return screen;
}

constexpr const char* kPeerTerm = "xterm-256color";

qsl::TerminalFrame FreshFrame() {
    qsl::TerminalFrame shown;
    shown.traits = qsl::TraitsOfTerminal(kPeerTerm);
    return shown;
}

// Bytes sent for `screen` drawn new, against the UTF-8 bytes of its glyphs.
double PictureRatio(const qsl::Screen& screen) {
    qsl::TerminalFrame shown = FreshFrame();
    return static_cast<double>(qsl::Render(shown, screen).size()) / static_cast<double>(GlyphBytes(screen));
}

void ReportPictures(const std::vector<std::pair<std::string, qsl::Screen>>& pictures) {
    double least = 1e9, most = 0;
    for (const auto& [name, picture] : pictures) {
        least = std::min(least, PictureRatio(picture));
        most = std::max(most, PictureRatio(picture));
    }
    if (!pictures.empty())
        kTable.Row("a new picture drawn whole (the seven pictures), bytes", Format("%.2f to %.2f times", least, most),
                   "the UTF-8 bytes of its glyphs", "at most 1.3 times");
    kTable.Row("a busy synthetic picture drawn whole, bytes", Format("%.2f times", PictureRatio(BusyPicture())),
               "the UTF-8 bytes of its glyphs");
}

// CPU time of a Render: a picture drawn new, and a typed character.
void ReportRenderTime(const qsl::Screen& picture) {
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 2000;
    auto start = Clock::now();
    std::size_t bytes = 0;
    for (int i = 0; i < kRounds; ++i) {
        qsl::TerminalFrame shown = FreshFrame();
        bytes += qsl::Render(shown, picture).size();
    }
    const double whole = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRounds;
    qsl::Screen screen = picture;
    qsl::TerminalFrame shown = FreshFrame();
    screen.MoveCursor(17, 1);
    screen.ShowCursor(qsl::CursorShape::Underline);
    qsl::Render(shown, screen);
    start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        screen.MoveCursor(17, 1 + i % 70);
        screen.Put(std::string(1, static_cast<char>('A' + i % 26)));
        bytes += qsl::Render(shown, screen).size();
    }
    const double typed = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRounds;
    kTable.Row("one Render", Format("%.0f us a typed character, %.0f us a picture drawn new", typed, whole));
    if (bytes == 0) std::printf("(nothing rendered)\n");
}

void ReportTyping() {
    qsl::Screen screen = BusyPicture();
    qsl::TerminalFrame shown = FreshFrame();
    qsl::Render(shown, screen);
    screen.SetColor(qsl::kWhite, qsl::kBlack);
    screen.MoveCursor(17, 1);
    screen.Put("CALLSIGN? ");
    screen.ShowCursor(qsl::CursorShape::Underline);
    qsl::Render(shown, screen);
    const std::string answer = "DL1ABC/P 599 TNX FER QSO";
    std::size_t sent = 0;
    std::size_t most = 0;
    for (char c : answer) {
        screen.Put(std::string(1, c));
        const std::size_t bytes = qsl::Render(shown, screen).size();
        sent += bytes;
        most = std::max(most, bytes);
    }
    kTable.Row("bytes per typed character of an answer",
               Format("%.2f (most %zu)", static_cast<double>(sent) / static_cast<double>(answer.size()), most), "",
               "at most 4");
}

// The launcher's options for a child on a fresh 80 x 25 pty with the
// benchmark's own environment.
qsl::pty::ProgramOptions OnAPty() {
    qsl::pty::ProgramOptions options;
    options.term = std::nullopt;
    options.pauseStep = std::nullopt;
    options.emulateScreen = false;
    return options;
}

// Runs a Terminal in a child on a fresh pty, waiting for a key, and reads
// from outside what that process alone uses over `seconds` of the wait.
void ReportIdle(int seconds) {
    qsl::pty::ProgramOptions options = OnAPty();
    options.function = [] {
        qsl::Terminal terminal(std::chrono::microseconds(1000));
        qsl::Screen screen = BusyPicture();
        terminal.ReadKey(screen);
        return 0;
    };
    qsl::pty::PtyProgram child(options);
    child.PumpFor(200ms);  // drawn and waiting
    const long long cpuBefore = qsl::bench::CpuNanoseconds(child.pid());
    const long wakeupsBefore = qsl::bench::VoluntarySwitches(child.pid());
    child.PumpFor(std::chrono::seconds(seconds));
    const long long cpuAfter = qsl::bench::CpuNanoseconds(child.pid());
    const long wakeups = qsl::bench::VoluntarySwitches(child.pid()) - wakeupsBefore;
    child.Send("x");
    child.WaitExit(std::chrono::seconds(10));
    if (cpuBefore < 0 || cpuAfter < 0) return kTable.Row("a Terminal waiting for a key", "not readable");
    kTable.Row(Format("a Terminal waiting %d s for a key: CPU, wake-ups", seconds),
               Format("%.3f ms, %ld", static_cast<double>(cpuAfter - cpuBefore) / 1e6, wakeups), "",
               "0 ms, 0 wake-ups");
}

// The milliseconds from `key` typed into `run` to `echo` in what it writes
// back; nothing after a second without it.
std::optional<double> KeyToEcho(qsl::pty::PtyProgram& run, std::string_view key, std::string_view echo) {
    return run.MillisecondsTo(key, echo, 1s);
}

constexpr int kEchoedKeys = 200;
constexpr std::string_view kLetters = "QWERTYUIOPASDFGHJKLZXCVBNM";

// A raw echo on the pty: each byte read is written back at once. The floor
// under any program's echo.
std::vector<double> RawEchoes() {
    qsl::pty::ProgramOptions options = OnAPty();
    options.function = [] {
        termios modes{};
        ::tcgetattr(STDIN_FILENO, &modes);
        ::cfmakeraw(&modes);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        (void)!::write(STDOUT_FILENO, "+", 1);
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) == 1 && byte != '.') (void)!::write(STDOUT_FILENO, &byte, 1);
        return 0;
    };
    qsl::pty::PtyProgram run(options);
    std::vector<double> times;
    if (!run.WaitForOutput("+", 5s)) return times;
    for (int i = 0; i < kEchoedKeys; ++i) {
        const std::string key(1, kLetters[static_cast<std::size_t>(i) % kLetters.size()]);
        if (const std::optional<double> ms = KeyToEcho(run, key, key)) times.push_back(*ms);
    }
    run.Send(".");
    run.WaitExit(5s);
    return times;
}

// ncurses_peer reading a key with getch and echoing it with add_wch and a
// refresh.
std::vector<double> NcursesEchoes() {
    NcursesPeer peer(NCURSES_PEER_BINARY, kPeerTerm, OnAPty());
    std::vector<double> times;
    if (!peer.running()) return times;
    peer.Command("C");
    peer.Command(std::string("P") + static_cast<char>(17) + static_cast<char>(20));
    for (int i = 0; i < kEchoedKeys; ++i) {
        if (!peer.Start(std::string("K") + static_cast<char>(0x0A))) break;
        peer.program().PumpFor(2ms);  // the peer waits in getch
        const std::string key(1, kLetters[static_cast<std::size_t>(i) % kLetters.size()]);
        if (const std::optional<double> ms = KeyToEcho(peer.program(), key, key)) times.push_back(*ms);
        if (!peer.Finish()) break;
    }
    return times;
}

// The real qslprint at the callsign prompt of a batch: a letter typed, to
// its echo; a Backspace takes it away again.
std::vector<double> QslprintEchoes() {
    const qsl::test::ProgramStation station(qsl::test::kTomProfileLine);
    qsl::pty::ProgramOptions options = station.Options(0us);
    options.term = std::nullopt;
    options.emulateScreen = false;
    qsl::pty::PtyProgram run(options);
    std::vector<double> times;
    if (!run.WaitForOutput(qsl::bench::kMenuPromptWords, 10s)) return times;
    run.Send("1\r03-III-89\r14.205\rSSB\r");
    if (!run.WaitForOutput("Callsign", 10s)) return times;
    run.PumpFor(50ms);
    for (int i = 0; i < kEchoedKeys; ++i) {
        const std::string key(1, kLetters[static_cast<std::size_t>(i) % kLetters.size()]);
        if (const std::optional<double> ms = KeyToEcho(run, key, key)) times.push_back(*ms);
        run.Send(qsl::pty::keys::Backspace);
        run.PumpFor(2ms);
    }
    return times;
}

void ReportEchoes() {
    const std::vector<double> raw = RawEchoes();
    const std::vector<double> ncurses = NcursesEchoes();
    const std::vector<double> ours = QslprintEchoes();
    if (raw.empty() || ncurses.empty() || ours.empty())
        return kTable.Row("a key to its echo through a pty", "not measured");
    kTable.Row(Format("a key to its echo through a pty (median of %d)", kEchoedKeys),
               Format("%.3f ms, %s ncurses", Median(ours), Times(Median(ours), Median(ncurses)).c_str()),
               Format("ncurses add_wch + refresh %.3f ms; raw echo %.3f ms", Median(ncurses), Median(raw)),
               "at or below ncurses");
}

// Exec to the title drawn: the time from starting qslprint to its whole
// title frame, against /bin/echo's one word through the same launcher. The
// runs go in pairs, each pair started by one side or the other in turn, so
// that neither always comes after the other; the ratio is the median of the
// pairs' own ratios, which a busy moment of the shared machine spoils for a
// pair or two, not for the figure. A first pair, not counted, reads both
// programs into the page cache.
void ReportStart() {
    constexpr int kPairs = 41;
    const qsl::test::ProgramStation station(qsl::test::kTomProfileLine);
    qsl::pty::ProgramOptions options = station.Options(std::chrono::microseconds(1000));  // the title stays 2.5 s
    options.term = std::nullopt;
    options.emulateScreen = false;
    std::size_t titleBytes = 0;
    {
        qsl::pty::PtyProgram run(options);
        run.PumpFor(500ms);
        titleBytes = run.output().size();
    }
    qsl::pty::ProgramOptions echo = OnAPty();
    echo.program = "/bin/echo";
    echo.arguments = {"QSL"};
    const auto timeEcho = [&]() -> std::optional<double> {
        const Clock::time_point start = Clock::now();
        qsl::pty::PtyProgram run(echo);
        if (!run.WaitForOutput("QSL", 5s)) return std::nullopt;
        const double taken = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        run.WaitExit(5s);
        return taken;
    };
    const auto timeTitle = [&]() -> std::optional<double> {
        const Clock::time_point start = Clock::now();
        qsl::pty::PtyProgram run(options);
        if (titleBytes == 0 || !run.WaitUntil([&] { return run.output().size() >= titleBytes; }, 5s))
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> ours, echoes, ratios;
    for (int pair = -1; pair < kPairs; ++pair) {
        std::optional<double> title, word;
        qsl::bench::RunInTurn(
            pair, [&] { title = timeTitle(); }, [&] { word = timeEcho(); });
        if (pair < 0 || !title || !word) continue;
        ours.push_back(*title);
        echoes.push_back(*word);
        ratios.push_back(*title / *word);
    }
    if (ratios.empty()) return kTable.Row("exec to the title drawn", "not measured");
    kTable.Row(Format("exec to the title drawn, %zu bytes (median of %zu pairs)", titleBytes, ratios.size()),
               Format("%.2f ms, %.2f times /bin/echo", Median(ours), Median(ratios)),
               Format("/bin/echo through the same pty %.2f ms", Median(echoes)), "1.2 times");
}

struct Comparison {
    std::string what;
    double ours;
    double peers;
    double aim;  // for the ratio
};

void PrintComparison(const std::vector<Comparison>& rows) {
    for (const Comparison& row : rows) {
        const double ratio = row.peers == 0 ? 0.0 : row.ours / row.peers;
        kTable.Row("bytes: " + row.what, Format("%.0f, %.2f times ncurses", row.ours, ratio),
                   Format("ncurses %.0f", row.peers), Format("at most %.1f times", row.aim));
    }
}

void ReportAgainstNcurses(const std::vector<std::pair<std::string, qsl::Screen>>& pictures) {
    NcursesPeer peer(NCURSES_PEER_BINARY, kPeerTerm, OnAPty());
    if (!peer.running()) return kTable.Row("bytes against ncurses", "ncurses_peer did not start");
    std::vector<Comparison> rows;
    auto drawnNew = [&](const std::string& name, const qsl::Screen& screen, double aim) {
        qsl::TerminalFrame shown = FreshFrame();
        const std::size_t ours = qsl::Render(shown, screen).size();
        peer.Command("C");
        const std::optional<std::size_t> theirs = peer.Command(NcursesPeer::Cells(screen));
        if (theirs) rows.push_back({name + " drawn new", static_cast<double>(ours), static_cast<double>(*theirs), aim});
    };
    for (const auto& [name, picture] : pictures) drawnNew(name, picture, 1.0);
    drawnNew("blank picture", qsl::Screen(), 1.0);
    drawnNew("random picture", RandomCells(), 0.7);

    // The menu picture with the prompt on row 23, scrolled as "Redo from
    // start" scrolls it.
    const qsl::Screen& menu = pictures.size() > 1 ? pictures[1].second : pictures.front().second;
    for (int count : {1, 2}) {
        qsl::Screen screen = menu;
        qsl::TerminalFrame shown = FreshFrame();
        qsl::Render(shown, screen);
        screen.MoveCursor(qsl::kWindowRows, 1);
        for (int i = 0; i < count; ++i) screen.LineEnd();
        const std::size_t ours = qsl::Render(shown, screen).size();
        peer.Command("C");
        peer.Command(NcursesPeer::Cells(menu));
        const std::optional<std::size_t> theirs = peer.Command(NcursesPeer::Cells(screen));
        if (theirs)
            rows.push_back({"rows 1-24 up " + std::to_string(count) + (count == 1 ? " row" : " rows"),
                            static_cast<double>(ours), static_cast<double>(*theirs), 2.0});
    }

    // Characters typed at a prompt, echoed where the cursor stands.
    {
        qsl::Screen screen = menu;
        screen.SetColor(qsl::kLightGreen, qsl::kBlack);
        screen.MoveCursor(17, 20);
        screen.ShowCursor(qsl::CursorShape::Underline);
        qsl::TerminalFrame shown = FreshFrame();
        qsl::Render(shown, screen);
        peer.Command("C");
        peer.Command(NcursesPeer::Cells(menu));
        peer.Command(std::string("P") + static_cast<char>(17) + static_cast<char>(20));
        // The first character brings the colour of the answer in; the rest
        // are what each further key costs.
        const std::string typed = "DL1ABC/P";
        std::size_t ours = 0;
        std::size_t theirs = 0;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            screen.Put(std::string(1, typed[i]));
            const std::size_t sent = qsl::Render(shown, screen).size();
            const std::size_t peers =
                peer.Command(std::string("K") + static_cast<char>(screen.attribute()), std::string(1, typed[i]))
                    .value_or(0);
            if (i == 0) continue;
            ours += sent;
            theirs += peers;
        }
        const double keys = static_cast<double>(typed.size() - 1);
        rows.push_back({"a typed character (mean of 7)", static_cast<double>(ours) / keys,
                        static_cast<double>(theirs) / keys, 1.0});
    }
    PrintComparison(rows);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    std::vector<std::pair<std::string, qsl::Screen>> pictures;
    for (const char* name : qsl::pictures::kAll) {
        qsl::Screen picture;
        try {
            qsl::LoadScreenImageFile(picture, std::string(QSL_SCREENS_DIR) + "/" + name);
        } catch (const std::exception& error) {
            std::printf("%s not read: %s\n", name, error.what());
            continue;
        }
        pictures.emplace_back(name, picture);
    }
    std::printf("ncurses: ncursesw in an 80 x 25 pty, TERM=%s, counted after its own clear\n\n", kPeerTerm);
    kTable.Head();
    ReportPictures(pictures);
    ReportTyping();
    if (!pictures.empty()) ReportRenderTime(pictures.front().second);
    if (!pictures.empty()) ReportAgainstNcurses(pictures);
    ReportEchoes();
    ReportStart();
    ReportIdle(seconds);
    return 0;
}
