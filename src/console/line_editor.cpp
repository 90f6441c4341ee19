// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/line_editor.h"

#include <algorithm>
#include <string_view>

namespace qsl {

namespace {

// Edits one line of text in place on the screen, a key at a time, until Feed reports Done or
// Break. Feed sorts each key into character, control code or scan code; the handlers change line_,
// position_ and insertMode_, and Feed then places the cursor. Changed characters go through Redraw
// to PutAt, which finds their cells from startColumn_ and rows_, the screen row of each
// kColumns-wide piece of the line. position_ stays within 0 to line_.size(), and FollowScrolling
// must run before rows_ is used, since drawing can scroll the window.
bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

LineEditor::LineEditor(Screen& screen)
    : screen_(screen),
      startColumn_(screen.cursorColumn()),
      rows_{screen.cursorRow()},
      seenScrolls_(screen.scrollCount()) {
    PlaceCursor();
}

LineEditor::Outcome LineEditor::Feed(Key key) {
    Outcome outcome = Outcome::Editing;
    if (key.isBreak) {
        outcome = Outcome::Break;
    } else if (key.code == 0) {
        outcome = FeedScan(key.scan);
    } else if (chars::CanBeTyped(key.code)) {
        TypeChar(static_cast<char>(key.code));
    } else {
        outcome = FeedControl(key.code);
    }
    // On a break the cursor goes behind the whole line, wherever it stood in it; Enter leaves
    // position_ alone.
    if (outcome == Outcome::Break) position_ = line_.size();
    if (outcome == Outcome::Done) insertMode_ = false;
    PlaceCursor();
    return outcome;
}

LineEditor::Outcome LineEditor::FeedControl(std::uint8_t code) {
    switch (code) {
        case chars::CtrlB: MoveTo(PreviousWordStart()); break;
        case chars::CtrlC: return Outcome::Break;
        case chars::CtrlE: return FeedScan(scans::CtrlEnd);
        case chars::CtrlF: MoveTo(NextWordStart()); break;
        case chars::Backspace:
            if (position_ > 0) {
                --position_;
                Erase(position_, 1);
            } else if (!line_.empty()) {
                Erase(0, 1);
            }
            break;
        case chars::Tab: {
            // Stops count from the start of the line, not from the screen column: position 5 gives
            // 3 blanks, position 8 gives 8. Outside insert mode the blanks overwrite what is
            // there.
            const std::size_t blanks = 8 - position_ % 8;
            for (std::size_t i = 0; i < blanks; ++i) {
                // A full line ends the loop at the first refusal, so it beeps once and not for
                // each blank left.
                if (!TypeChar(' ')) break;
            }
            break;
        }
        case chars::CtrlJ: break;
        case chars::CtrlK: MoveTo(0); break;
        case chars::Enter: return Outcome::Done;
        case chars::CtrlN: MoveTo(line_.size()); break;
        case chars::CtrlR: return FeedScan(scans::Ins);
        case chars::CtrlU:
        case chars::Esc: {
            // The old length is kept because Redraw blanks the cells from the new end of the line
            // up to it.
            const std::size_t oldLength = line_.size();
            line_.clear();
            position_ = 0;
            insertMode_ = false;
            Redraw(0, oldLength);
            break;
        }
        case chars::CtrlBackslash: return FeedScan(scans::Right);
        case chars::CtrlRightBracket: return FeedScan(scans::Left);
        default: screen_.Beep(); break;
    }
    return Outcome::Editing;
}

LineEditor::Outcome LineEditor::FeedScan(std::uint8_t scan) {
    switch (scan) {
        case scans::Left: MoveTo(position_ > 0 ? position_ - 1 : 0); break;
        case scans::Right:
            insertMode_ = false;
            if (position_ < line_.size()) {
                MoveTo(position_ + 1);
            } else {
                // At the end of the line Right lengthens it by a blank, within the same kMaxLength
                // limit as typing.
                TypeChar(' ');
            }
            break;
        case scans::Home: MoveTo(0); break;
        case scans::End: MoveTo(line_.size()); break;
        case scans::CtrlLeft: MoveTo(PreviousWordStart()); break;
        case scans::CtrlRight: MoveTo(NextWordStart()); break;
        case scans::CtrlEnd: {
            const std::size_t oldLength = line_.size();
            line_.resize(position_);
            insertMode_ = false;
            Redraw(position_, oldLength);
            break;
        }
        case scans::Ins: insertMode_ = !insertMode_; break;
        case scans::Del:
            if (position_ < line_.size()) Erase(position_, 1);
            break;
        default:
            // F1 to F10 are ignored silently; other unhandled scan codes beep.
            if (scan < scans::F1 || scan > scans::F10) screen_.Beep();
            break;
    }
    return Outcome::Editing;
}

// Returns false only when the character would lengthen a line already at kMaxLength. Overwriting
// still works on a full line.
bool LineEditor::TypeChar(char ch) {
    const std::size_t index = position_;
    if (insertMode_ || index == line_.size()) {
        if (line_.size() >= kMaxLength) {
            screen_.Beep();
            return false;
        }
        line_.insert(index, 1, ch);
        position_ = index + 1;
        Redraw(index, line_.size());
    } else {
        line_[index] = ch;
        position_ = index + 1;
        Redraw(index, index + 1);
    }
    return true;
}

// Leaves position_ alone, so callers set it first. Erasing index 1 of "ABCD" redraws C, D and a
// blank over the old last cell.
void LineEditor::Erase(std::size_t from, std::size_t count) {
    const std::size_t oldLength = line_.size();
    line_.erase(from, count);
    Redraw(from, oldLength);
}

void LineEditor::MoveTo(std::size_t position) {
    position_ = std::min(position, line_.size());
    insertMode_ = false;
}

// Skips separators leftwards, then the word before them: in "AB  CD", 6 gives 4 and 4 gives 0.
std::size_t LineEditor::PreviousWordStart() const {
    std::size_t at = position_;
    while (at > 0 && !IsWordChar(line_[at - 1])) --at;
    while (at > 0 && IsWordChar(line_[at - 1])) --at;
    return at;
}

std::size_t LineEditor::NextWordStart() const {
    std::size_t at = position_;
    while (at < line_.size() && IsWordChar(line_[at])) ++at;
    while (at < line_.size() && !IsWordChar(line_[at])) ++at;
    return at;
}

void LineEditor::Redraw(std::size_t from, std::size_t to) {
    for (std::size_t index = from; index < to; ++index) PutAt(index, index < line_.size() ? line_[index] : ' ');
}

// With startColumn_ 75, index 7 has offset 81: piece 1, column 2. A piece without a row adds just
// one to rows_, so new cells must be drawn in rising order.
void LineEditor::PutAt(std::size_t index, char ch) {
    FollowScrolling();
    const std::size_t offset = static_cast<std::size_t>(startColumn_ - 1) + index;
    const std::size_t piece = offset / kColumns;
    const int column = static_cast<int>(offset % kColumns) + 1;
    const std::string_view glyph(&ch, 1);
    if (piece < rows_.size()) {
        if (rows_[piece] < 1) return;  // scrolled off the top: nothing left to draw on
        screen_.PlaceCursor(rows_[piece], column);
        screen_.Put(glyph);
        return;
    }
    // The first character of a new row: a line end from the row above, which
    // scrolls the text window just as written text would.
    if (rows_.back() < 1) return;
    screen_.PlaceCursor(rows_.back(), kPastLastColumn);
    screen_.Put(glyph);
    // Must come before the push: cursorRow() already reflects this scroll, and a later adjustment
    // would move the new row twice.
    FollowScrolling();
    rows_.push_back(screen_.cursorRow());
}

void LineEditor::PlaceCursor() {
    FollowScrolling();
    const std::size_t offset = static_cast<std::size_t>(startColumn_ - 1) + position_;
    const std::size_t piece = offset / kColumns;
    const int column = static_cast<int>(offset % kColumns) + 1;
    // After a character in column 80 the cursor waits past the last column
    // of that row, as it does after written text.
    const bool pastLast = column == 1 && piece > 0 && (position_ == line_.size() || piece >= rows_.size());
    // With startColumn_ 75 and six characters, the end has offset 80: piece 1, column 1, shown as
    // past the last column of piece 0.
    const std::size_t rowPiece = std::min(pastLast ? piece - 1 : piece, rows_.size() - 1);
    const int row = rows_[rowPiece];
    if (row >= 1) screen_.PlaceCursor(row, pastLast ? kPastLastColumn : column);
    screen_.ShowCursor(insertMode_ ? CursorShape::Block : CursorShape::Underline);
}

void LineEditor::FollowScrolling() {
    const long scrolled = screen_.scrollCount() - seenScrolls_;
    if (scrolled == 0) return;
    for (int& row : rows_) {
        // Rows below the text window do not move with it. A row that drops under 1 has left the
        // screen and is no longer drawn on.
        if (row <= kWindowRows) row -= static_cast<int>(scrolled);
    }
    seenScrolls_ = screen_.scrollCount();
}

}  // namespace qsl
