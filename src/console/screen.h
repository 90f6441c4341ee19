// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 80 x 25 text screen as the program sees it: cells of character and
// attribute, the cursor with its past-the-last-column state, the current
// attribute and the rules of writing, line ends and scrolling. Pure: nothing
// here knows about a terminal; the terminal layer draws a Screen.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/color.h"
#include "text/screen_size.h"

namespace qsl {

inline constexpr int kWindowRows = 24;  // rows 1 to 24 scroll; row 25 never does
inline constexpr int kPastLastColumn = 81;

// Character 178 of code page 437, the dark shade.
inline constexpr std::uint8_t kShadeChar = 178;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = kPlainAttribute;  // see Attribute
    friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

// 79 spaces: written at column 1 it wipes a row but leaves column 80 alone.
std::string_view BlankLine();
// A run of `width` dark shade characters.
std::string ShadeBlock(int width);

enum class CursorShape : std::uint8_t { Underline, Block };

class Screen {
public:
    Screen();

    // Cells, 1-based. Out-of-range positions are a programming error.
    const Cell& At(int row, int column) const;
    Cell& At(int row, int column);

    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }  // 1 to 81
    std::uint8_t attribute() const { return attribute_; }

    // Every cell a space in the current attribute; cursor to (1, 1).
    void Clear();
    // Foreground 0 to 31 (16 to 31 blink), background 0 to 7 (values up to
    // 15 are accepted; bit 3 of the background is dropped). Anything else
    // throws Failure("Illegal function call").
    void SetColor(int foreground, int background);
    // Makes an attribute read from attribute() current again.
    void SetAttribute(std::uint8_t attribute) { attribute_ = attribute; }
    // Row 1 to 25, column 1 to 80, else Failure("Illegal function call").
    void MoveCursor(int row, int column);
    // MoveCursor that also takes column 81, the past-the-last-column state
    // that writing leaves after column 80 (the line editor and the error trap
    // put a cursor back there).
    void PlaceCursor(int row, int column);
    // Writes with the fit rule: a text longer than what is left of the row
    // starts on the next row, unless the cursor is in column 1.
    void WriteText(std::string_view text);
    // WriteText, then a line end.
    void WriteLine(std::string_view text);
    // Writes the characters where the cursor is, without the fit rule (the
    // prompts of line input, their "? " and the echo of typed characters).
    void Put(std::string_view text);
    // Cursor to column 1 of the next row; from row 24 or 25 the text window
    // (rows 1 to 24) scrolls up by one and the cursor goes to (24, 1).
    void LineEnd();
    // MoveCursor(row, 1), then WriteText(BlankLine()).
    void ClearRow(int row);

    // Cursor display: only shown while a line is typed.
    bool cursorVisible() const { return cursorVisible_; }
    CursorShape cursorShape() const { return cursorShape_; }
    void ShowCursor(CursorShape shape);
    void HideCursor();

    // The audible signal. The screen only counts beeps; whoever draws the
    // screen sounds them and takes the count back with TakeBeeps().
    void Beep() { ++pendingBeeps_; }
    int TakeBeeps();

    // Rows scrolled so far (by LineEnd): lets an editor follow its line up,
    // and the renderer send a scroll of the text window in place of the
    // rows that moved.
    long scrollCount() const { return scrollCount_; }

    // The whole row as text (characters only), for tests and diagnostics.
    std::string RowText(int row) const;

private:
    void PutChar(std::uint8_t ch);
    void ScrollWindow();

    std::array<Cell, kRows * kColumns> cells_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    std::uint8_t attribute_ = 0x07;
    bool cursorVisible_ = false;
    CursorShape cursorShape_ = CursorShape::Underline;
    int pendingBeeps_ = 0;
    long scrollCount_ = 0;
};

}  // namespace qsl
