// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns the screen model into terminal output: the bytes that bring what the
// terminal shows up to date with a Screen. For every frame it weighs a few
// ways of getting there (the changed cells alone; the text window scrolled
// first, when the screen scrolled; a clear first) and sends the shortest.
//
// The drawing never depends on the terminal's size beyond 80 x 25: after a
// character in column 80 the cursor's column counts as unknown (a wider
// terminal moves it on to column 81), and nothing that fills to the right
// margin or the whole width (a clear, an erase to the line end, a scroll) is
// sent with any background but black, which is what the rest of a larger
// window shows.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace qsl {

// What the terminal understands beyond the common ANSI set.
struct TerminalTraits {
    bool repeat = false;    // REP, CSI n b: the last character n times more
    bool scrollUp = false;  // SU, CSI n S: the scroll region up n rows
};

// The traits of the terminal type `term` (TERM), read from its terminfo
// entry; none for an unknown or missing type.
TerminalTraits TraitsOfTerminal(const char* term);

// The traits a compiled terminfo entry (the bytes of its file) gives; none
// for bytes that are no such entry.
TerminalTraits TraitsOfEntry(std::string_view entry);

// What the terminal shows, as far as the bytes sent to it tell. Everything
// left unknown (a fresh frame, or one forgotten after a resize or a stop) is
// sent again in full by the next Render.
struct TerminalFrame {
    TerminalTraits traits;  // kept by Forget()
    bool cellsKnown = false;
    std::array<Cell, kRows * kColumns> cells{};
    int cursorRow = 0;                // 0: the terminal cursor's place is unknown
    int cursorColumn = 0;             // 0 with a known row: only the row is known
    std::optional<std::uint8_t> pen;  // the colours SGR last set, as a PC attribute
    std::optional<bool> cursorVisible;
    std::optional<CursorShape> cursorShape;
    long scrollsSeen = 0;  // the screen's scrollCount() at the last Render

    // Forgets everything but the traits, so that the next Render draws the
    // whole screen.
    void Forget() {
        const TerminalTraits kept = traits;
        *this = TerminalFrame{};
        traits = kept;
    }
};

// The bytes that turn `shown` into `screen` (cells, then the cursor), then
// one BEL per beep; `shown` is updated to what the terminal shows afterwards.
// A blank (space, 0x00, 0xFF) shows only its background, so it is drawn with
// whatever foreground and blink are in use: a run of blanks in another
// foreground costs no colour change.
std::string Render(TerminalFrame& shown, const Screen& screen, int beeps = 0);

}  // namespace qsl
