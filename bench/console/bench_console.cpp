// bench_console [idle seconds]: prints what drawing costs the terminal.
//   - bytes sent for a whole new picture against the UTF-8 bytes of its
//     glyphs alone (the program's own screen pictures, a busy synthetic
//     picture with a colour change every few cells, random cells at worst);
//   - bytes per character echoed while an answer is typed;
//   - CPU time a Terminal uses while it waits for a key in a pty.

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <exception>
#include <string>

#include "console/cp437.h"
#include "console/renderer.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "console/terminal.h"

namespace {

std::size_t GlyphBytes(const qsl::Screen& screen) {
    std::size_t bytes = 0;
    for (int row = 1; row <= qsl::kRows; ++row)
        for (int column = 1; column <= qsl::kColumns; ++column) bytes += qsl::cp437::ToUtf8(screen.At(row, column).ch).size();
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
            screen.At(row, column) = qsl::Cell{static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256)};
    return screen;
}

void ReportPicture(const char* name, const qsl::Screen& screen) {
    qsl::TerminalFrame shown;
    const std::size_t sent = qsl::Render(shown, screen).size();
    const std::size_t glyphs = GlyphBytes(screen);
    std::printf("%-28s %6zu bytes sent, %6zu glyph bytes, ratio %.3f\n", name, sent, glyphs,
                static_cast<double>(sent) / static_cast<double>(glyphs));
}

void ReportTyping() {
    qsl::Screen screen = BusyPicture();
    qsl::TerminalFrame shown;
    qsl::Render(shown, screen);
    screen.SetColor(15, 0);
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

// Runs a Terminal in a child on a fresh pty, waiting for a key for
// `seconds`, and reports the CPU time the child used.
void ReportIdle(int seconds) {
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        return;
    }
    if (pid == 0) {
        {
            qsl::Terminal terminal(std::chrono::microseconds(1000));
            qsl::Screen screen = BusyPicture();
            terminal.ReadKey(screen);
        }
        ::_exit(0);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd in{master, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(left.count())) > 0 && ::read(master, buffer, sizeof buffer) <= 0) break;
    }
    (void)!::write(master, "x", 1);
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        pollfd in{master, POLLIN, 0};
        if (::poll(&in, 1, 10) > 0) (void)!::read(master, buffer, sizeof buffer);
    }
    ::close(master);
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%-28s %6.3f s CPU over %d s waiting for a key\n", "idle terminal", cpu, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    for (const char* name : {"scr1.ovr", "scr2.ovr", "scr3.ovr", "scr4.ovr", "scr5.ovr", "SCR6.OVR", "scr7.ovr"}) {
        qsl::Screen picture;
        try {
            qsl::LoadScreenImageFile(picture, std::string(QSL_SCREENS_DIR) + "/" + name);
        } catch (const std::exception& error) {
            std::printf("%-28s not read: %s\n", name, error.what());
            continue;
        }
        ReportPicture(name, picture);
    }
    ReportPicture("busy picture, whole", BusyPicture());
    ReportPicture("random cells, whole", RandomCells());
    ReportPicture("blank screen, whole", qsl::Screen());
    ReportTyping();
    ReportIdle(seconds);
    return 0;
}
