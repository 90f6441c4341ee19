#pragma once
// Turns the screen model into terminal output: the bytes that bring what the
// terminal shows up to date with a Screen, sending only the cells that
// differ, with the fewest cursor moves and colour changes it takes.

#include <array>
#include <optional>
#include <string>

#include "console/screen.h"

namespace qsl {

// What the terminal shows, as far as the bytes sent to it tell. Everything
// left unknown (a fresh frame, or one forgotten after a resize or a stop) is
// sent again in full by the next Render.
struct TerminalFrame {
    bool cellsKnown = false;
    std::array<Cell, kRows * kColumns> cells{};
    int cursorRow = 0;                          // 0: the terminal cursor's place is unknown
    int cursorColumn = 0;
    std::optional<std::uint8_t> pen;            // the colours SGR last set, as a PC attribute
    std::optional<bool> cursorVisible;
    std::optional<CursorShape> cursorShape;

    // Forgets everything, so that the next Render draws the whole screen.
    void Forget() { *this = TerminalFrame{}; }
};

// The bytes that turn `shown` into `screen` (cells, then the cursor), then
// one BEL per beep; `shown` is updated to what the terminal shows afterwards.
// An unknown frame is first cleared to black, so that a terminal larger than
// 80 x 25 shows nothing beside the screen. A blank (space, 0x00, 0xFF) shows
// only its background, so it is drawn with whatever foreground and blink are
// in use: a run of blanks in another foreground costs no colour change.
std::string Render(TerminalFrame& shown, const Screen& screen, int beeps = 0);

}  // namespace qsl
