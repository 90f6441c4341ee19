// SPDX-License-Identifier: GPL-3.0-or-later
// ncurses_peer: the drawing of the same screens by ncursesw, for
// bench_console to weigh the renderer against. It runs on a terminal (a pty
// in the benchmark) and takes commands on descriptor 3, answering each with
// one byte on descriptor 4 once its drawing has been written:
//   C              clear the screen (the drawing starts again from blank)
//   F + 4000 bytes paint these 80 x 25 cells (character, attribute) and refresh
//   P row column   show the cursor there (1-based) and refresh
//   K attribute    read a key from the terminal, echo it in that attribute
//   Q              end

#include <curses.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>

#include "console/screen.h"
#include "text/cp437.h"

namespace {

constexpr int kCommands = 3;
constexpr int kAnswers = 4;

bool ReadAll(void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t count = ::read(kCommands, bytes, size);
        if (count <= 0) return false;
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

void Answer() { (void)!::write(kAnswers, "k", 1); }

// The colour pair of a PC attribute: PC colours 0 to 7 in ANSI order, the
// bright half as colours 8 to 15.
short PairOf(std::uint8_t attr) { return static_cast<short>(1 + (attr & 0x0F) + 16 * ((attr >> 4) & 0x07)); }

void SetUpColours() {
    constexpr std::array<short, 8> ansi = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    start_color();
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < 16; ++foreground)
            init_pair(static_cast<short>(1 + foreground + 16 * background),
                      static_cast<short>(ansi[static_cast<std::size_t>(foreground & 7)] + (foreground & 8)),
                      ansi[static_cast<std::size_t>(background)]);
}

void PutCell(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    const wchar_t text[2] = {static_cast<wchar_t>(qsl::cp437::CodePoint(ch)), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, (attr & 0x80) != 0 ? A_BLINK : A_NORMAL, PairOf(attr), nullptr);
    mvadd_wch(row, column, &cell);  // ERR in the last cell, which is written all the same
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "C.UTF-8");
    initscr();
    raw();
    noecho();
    nonl();
    SetUpColours();
    curs_set(0);
    refresh();
    Answer();
    for (;;) {
        char command = 0;
        if (!ReadAll(&command, 1)) break;
        if (command == 'C') {
            clear();
            refresh();
        } else if (command == 'F') {
            static std::array<std::uint8_t, 2 * qsl::kRows * qsl::kColumns> cells;
            if (!ReadAll(cells.data(), cells.size())) break;
            for (int row = 0; row < qsl::kRows; ++row)
                for (int column = 0; column < qsl::kColumns; ++column) {
                    const std::size_t at = 2 * static_cast<std::size_t>(row * qsl::kColumns + column);
                    PutCell(row, column, cells[at], cells[at + 1]);
                }
            refresh();
        } else if (command == 'P') {
            unsigned char place[2];
            if (!ReadAll(place, 2)) break;
            move(place[0] - 1, place[1] - 1);
            curs_set(1);
            refresh();
        } else if (command == 'K') {
            unsigned char attr = 0;
            if (!ReadAll(&attr, 1)) break;
            const int key = getch();
            int row = 0;
            int column = 0;
            getyx(stdscr, row, column);
            PutCell(row, column, static_cast<std::uint8_t>(key), attr);
            refresh();
        } else {
            break;
        }
        Answer();
    }
    endwin();
    return 0;
}
