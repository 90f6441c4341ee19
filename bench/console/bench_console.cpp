// SPDX-License-Identifier: GPL-3.0-or-later
// bench_console [idle seconds]: prints what drawing costs the terminal.
//   - bytes sent for each change against what ncursesw sends for the same
//     cells (ncurses_peer in an 80 x 25 pty, TERM=xterm-256color): the seven
//     pictures drawn new, a blank and a random picture, the text window
//     scrolled by one and by two rows, a typed character;
//   - bytes sent for a whole new picture against the UTF-8 bytes of its
//     glyphs alone (the program's own screen pictures, a busy synthetic
//     picture with a colour change every few cells, random cells at worst);
//   - bytes per character echoed while an answer is typed;
//   - CPU time a Terminal uses while it waits for a key in a pty.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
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
#include "support/pty/pty_program.h"
#include "support/station_dir.h"
#include "text/color.h"
#include "text/cp437.h"

namespace {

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

void ReportPicture(const char* name, const qsl::Screen& screen) {
    qsl::TerminalFrame shown = FreshFrame();
    const std::size_t sent = qsl::Render(shown, screen).size();
    const std::size_t glyphs = GlyphBytes(screen);
    std::printf("%-28s %6zu bytes sent, %6zu glyph bytes, ratio %.3f\n", name, sent, glyphs,
                static_cast<double>(sent) / static_cast<double>(glyphs));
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
    std::printf("%-28s %6.1f us a picture drawn new, %6.1f us a typed character (%zu bytes)\n", "render time", whole,
                typed, bytes);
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
    std::printf("%-28s %6.2f bytes per character (most %zu), %zu characters\n", "typed answer",
                static_cast<double>(sent) / static_cast<double>(answer.size()), most, answer.size());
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

// Runs a Terminal in a child on a fresh pty, waiting for a key for
// `seconds`, and reports the CPU time of the children.
void ReportIdle(int seconds) {
    qsl::pty::ProgramOptions options = OnAPty();
    options.function = [] {
        qsl::Terminal terminal(std::chrono::microseconds(1000));
        qsl::Screen screen = BusyPicture();
        terminal.ReadKey(screen);
        return 0;
    };
    {
        qsl::pty::PtyProgram child(options);
        child.PumpFor(std::chrono::seconds(seconds));
        child.Send("x");
        child.WaitExit(std::chrono::seconds(10));
    }
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%-28s %6.3f s CPU over %d s waiting for a key\n", "idle terminal", cpu, seconds);
}

// ncurses_peer on a fresh 80 x 25 pty: each command's bytes on the wire.
class NcursesPeer {
public:
    NcursesPeer() {
        int commands[2];
        int answers[2];
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) return;
        qsl::pty::ProgramOptions options = OnAPty();
        options.program = NCURSES_PEER_BINARY;
        options.term = kPeerTerm;
        options.descriptors = {{commands[0], 3}, {answers[1], 4}};
        peer_.emplace(options);
        ::close(commands[0]);
        ::close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
        running_ = Wait().has_value();
    }
    ~NcursesPeer() {
        if (running_ && ::write(commands_, "Q", 1) == 1) peer_->WaitExit(std::chrono::seconds(10));
        ::close(commands_);
        ::close(answers_);
    }
    bool running() const { return running_; }

    // Sends a command (and `typed` to the terminal); the bytes it drew.
    std::optional<std::size_t> Command(const std::string& command, const std::string& typed = {}) {
        if (!running_) return std::nullopt;
        if (::write(commands_, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
            return std::nullopt;
        const std::size_t from = peer_->output().size();
        peer_->Send(typed);
        return Wait(from);
    }

    static std::string Cells(const qsl::Screen& screen) {
        std::string cells = "F";
        for (int row = 1; row <= qsl::kRows; ++row)
            for (int column = 1; column <= qsl::kColumns; ++column) {
                cells.push_back(static_cast<char>(screen.At(row, column).ch));
                cells.push_back(static_cast<char>(screen.At(row, column).attr));
            }
        return cells;
    }

private:
    // The terminal's bytes from byte `from` on, until the answer and then
    // whatever more comes without a pause of 50 ms; nothing if the peer
    // gives no answer.
    std::optional<std::size_t> Wait(std::size_t from = 0) {
        enum class Answer { None, Given, Gone } answer = Answer::None;
        peer_->WaitUntil(
            [&] {
                pollfd in{answers_, POLLIN, 0};
                if (::poll(&in, 1, 0) <= 0) return false;
                char byte;
                answer = ::read(answers_, &byte, 1) == 1 ? Answer::Given : Answer::Gone;
                return true;
            },
            std::chrono::seconds(10));
        if (answer != Answer::Given) return std::nullopt;
        std::size_t seen = 0;
        do {
            seen = peer_->output().size();
            peer_->PumpFor(std::chrono::milliseconds(50));
        } while (seen != peer_->output().size());
        return peer_->output().size() - from;
    }

    std::optional<qsl::pty::PtyProgram> peer_;
    bool running_ = false;
    int commands_ = -1;
    int answers_ = -1;
};

struct Comparison {
    std::string what;
    double ours;
    double peers;
    double aim;  // for the ratio
};

void PrintComparison(const std::vector<Comparison>& rows) {
    std::printf("\nbytes against ncursesw (%s, 80 x 25 pty; ncurses after its own clear)\n", kPeerTerm);
    std::printf("%-34s %9s %9s %7s %6s\n", "what", "qslprint", "ncurses", "ratio", "aim");
    for (const Comparison& row : rows) {
        const double ratio = row.peers == 0 ? 0.0 : row.ours / row.peers;
        std::printf("%-34s %9.0f %9.0f %7.2f %6.2f%s\n", row.what.c_str(), row.ours, row.peers, ratio, row.aim,
                    ratio > row.aim ? "  OVER" : "");
    }
}

void ReportAgainstNcurses(const std::vector<std::pair<std::string, qsl::Screen>>& pictures) {
    NcursesPeer peer;
    if (!peer.running()) {
        std::printf("ncurses_peer did not start: no comparison\n");
        return;
    }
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
            std::printf("%-28s not read: %s\n", name, error.what());
            continue;
        }
        ReportPicture(name, picture);
        pictures.emplace_back(name, picture);
    }
    ReportPicture("busy picture, whole", BusyPicture());
    ReportPicture("random cells, whole", RandomCells());
    ReportPicture("blank screen, whole", qsl::Screen());
    ReportTyping();
    if (!pictures.empty()) ReportRenderTime(pictures.front().second);
    if (!pictures.empty()) ReportAgainstNcurses(pictures);
    ReportIdle(seconds);
    return 0;
}
