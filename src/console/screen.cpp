// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/screen.h"

#include <algorithm>
#include <cassert>

#include "files/failure.h"
#include "text/color.h"

namespace qsl {

namespace {

// Keeps the cell grid and the cursor that text is written through: WriteText applies the fit rule,
// Put hands single characters to PutChar, and LineEnd moves down or scrolls. After a write to
// column 80 the cursor rests at column 81, and the line end waits for the next character. Rejected
// colours and positions throw before any state changes.
[[noreturn]] void IllegalFunctionCall() { throw Failure("Illegal function call"); }

std::size_t Index(int row, int column) {
    assert(row >= 1 && row <= kRows && column >= 1 && column <= kColumns);
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
}

}  // namespace

std::string_view BlankLine() {
    static const std::string blank(79, ' ');
    return blank;
}

std::string ShadeBlock(int width) {
    // A negative width counts as 0; cast to size_t unclamped, it would ask for an enormous string.
    return std::string(static_cast<std::size_t>(std::max(width, 0)), static_cast<char>(kShadeChar));
}

Screen::Screen() = default;

const Cell& Screen::At(int row, int column) const { return cells_[Index(row, column)]; }
Cell& Screen::At(int row, int column) { return cells_[Index(row, column)]; }

void Screen::Clear() {
    cells_.fill(Cell{' ', attribute_});
    cursorRow_ = 1;
    cursorColumn_ = 1;
}

void Screen::SetColor(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) IllegalFunctionCall();
    attribute_ = Attribute(foreground, background);
}

void Screen::MoveCursor(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) IllegalFunctionCall();
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Screen::PlaceCursor(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kPastLastColumn) IllegalFunctionCall();
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Screen::WriteText(std::string_view text) {
    const int left = kColumns - cursorColumn_ + 1;  // 0 in the past-the-last-column state
    // From column 75, 80 - 75 + 1 = 6 cells are left: six characters stay on the row, seven start
    // on the next. At column 81 any non-empty text moves down first, while an empty one leaves the
    // cursor alone.
    if (cursorColumn_ != 1 && static_cast<long>(text.size()) > left) LineEnd();
    Put(text);
}

void Screen::WriteLine(std::string_view text) {
    WriteText(text);
    LineEnd();
}

void Screen::Put(std::string_view text) {
    for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Screen::PutChar(std::uint8_t ch) {
    if (cursorColumn_ > kColumns) LineEnd();
    At(cursorRow_, cursorColumn_) = Cell{ch, attribute_};
    ++cursorColumn_;
}

void Screen::LineEnd() {
    if (cursorRow_ >= kWindowRows) {
        ScrollWindow();
        cursorRow_ = kWindowRows;
    } else {
        ++cursorRow_;
    }
    cursorColumn_ = 1;
}

void Screen::ScrollWindow() {
    auto windowEnd = cells_.begin() + kWindowRows * kColumns;
    // The ranges overlap; a forward copy is right here because the destination starts before the
    // source.
    std::copy(cells_.begin() + kColumns, windowEnd, cells_.begin());
    std::fill(windowEnd - kColumns, windowEnd, Cell{' ', attribute_});
    ++scrollCount_;
}

void Screen::ClearRow(int row) {
    MoveCursor(row, 1);
    // From column 1 the 79 spaces end with the cursor at column 80, so no line end follows and
    // clearing row 24 or 25 cannot scroll the window.
    WriteText(BlankLine());
}

void Screen::ShowCursor(CursorShape shape) {
    cursorVisible_ = true;
    cursorShape_ = shape;
}

void Screen::HideCursor() { cursorVisible_ = false; }

int Screen::TakeBeeps() {
    int beeps = pendingBeeps_;
    pendingBeeps_ = 0;
    return beeps;
}

std::string Screen::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) text.push_back(static_cast<char>(At(row, column).ch));
    return text;
}

}  // namespace qsl
