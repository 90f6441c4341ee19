// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/renderer.h"

#include <algorithm>
#include <cstddef>

#include "text/color.h"
#include "text/cp437.h"

namespace qsl {

namespace {

// SGR colour numbers of the PC colours 0 to 7 (black, blue, green, cyan, red,
// magenta, brown, light grey); add 30/40 for normal, 90 for the bright half.
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

// A run of identical cells is drawn without rewriting unchanged stretches of
// it longer than this; a move over them is about as cheap.
constexpr int kLongestRewrittenGap = 4;

int ForegroundSgr(std::uint8_t attr) {
    const int colour = ForegroundOf(attr);
    return (colour < 8 ? 30 : 90) + kAnsiOrder[static_cast<std::size_t>(colour % 8)];
}

int BackgroundSgr(std::uint8_t attr) { return 40 + kAnsiOrder[static_cast<std::size_t>(BackgroundOf(attr))]; }

// The background bits of an attribute, in place.
std::uint8_t Background(std::uint8_t attr) { return attr & kBackgroundBits; }

// The foreground and blink bits of an attribute, in place.
std::uint8_t ForegroundAndBlink(std::uint8_t attr) { return attr & (kBlinkBit | kForegroundBits); }

// A blank shows its background alone: its foreground and blink are unseen.
bool IsBlank(std::uint8_t ch) {
    const char32_t glyph = cp437::CodePoint(ch);
    return glyph == U' ' || glyph == U'\u00A0';
}

// What an erase leaves behind: a space.
bool IsSpace(std::uint8_t ch) { return cp437::CodePoint(ch) == U' '; }

// Whether a terminal cell drawn as `shown` looks exactly like `wanted`.
bool LooksSame(Cell shown, Cell wanted) {
    if (shown == wanted) return true;
    if (cp437::CodePoint(shown.ch) != cp437::CodePoint(wanted.ch)) return false;
    if (shown.attr == wanted.attr) return true;
    return IsBlank(wanted.ch) && Background(shown.attr) == Background(wanted.attr);
}

// The pen to draw `cell` with, given the pen in use: a blank keeps the
// foreground and blink in use, so that a space costs no colour change.
std::uint8_t PenFor(Cell cell, std::optional<std::uint8_t> pen) {
    if (!pen || !IsBlank(cell.ch)) return cell.attr;
    return static_cast<std::uint8_t>(ForegroundAndBlink(*pen) | Background(cell.attr));
}

// The pen in use with a black background: what anything that fills to the
// right margin or across the whole width must be sent with.
std::uint8_t BlackPen(std::optional<std::uint8_t> pen) { return pen ? ForegroundAndBlink(*pen) : kPlainAttribute; }

std::size_t Index(int row, int column) { return static_cast<std::size_t>((row - 1) * kColumns + (column - 1)); }

// CSI with a count; a count of 1 is left to the default.
std::string CsiCount(int count, char final) {
    std::string text = "\x1b[";
    if (count != 1) text += std::to_string(count);
    text += final;
    return text;
}

// CSI with the count always written (REP and ECH).
std::string CsiNumber(int count, char final) { return "\x1b[" + std::to_string(count) + final; }

std::string CursorPosition(int row, int column) {
    if (row == 1 && column == 1) return "\x1b[H";
    std::string text = "\x1b[" + std::to_string(row);
    if (column != 1) text += ";" + std::to_string(column);
    return text + "H";
}

void Shorter(std::string& best, std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
}

// The cheapest move without drawing from (fromRow, fromColumn) to (row,
// column); fromRow 0 is an unknown place, fromColumn 0 an unknown column.
std::string PlainMove(int fromRow, int fromColumn, int row, int column) {
    if (fromRow == row && fromColumn == column) return {};
    std::string best = CursorPosition(row, column);
    if (fromRow == 0) return best;
    std::string vertical;
    const int down = row - fromRow;
    if (down > 0) {
        vertical = CsiCount(down, 'B');
        Shorter(vertical, std::string(static_cast<std::size_t>(down), '\n'));
    } else if (down < 0) {
        vertical = CsiCount(-down, 'A');
    }
    std::string horizontal;
    if (fromColumn != column) {
        horizontal = CsiCount(column, 'G');
        if (column == 1) horizontal = "\r";
        const int right = column - fromColumn;
        if (fromColumn != 0 && right > 0) Shorter(horizontal, CsiCount(right, 'C'));
        if (fromColumn != 0 && right < 0) Shorter(horizontal, CsiCount(-right, 'D'));
    }
    Shorter(best, vertical + horizontal);
    return best;
}

std::size_t Digits(int number) { return number < 10 ? 1 : number < 100 ? 2 : 3; }

std::size_t CsiCountLength(int count) { return 3 + (count != 1 ? Digits(count) : 0); }

// The length of PlainMove(fromRow, fromColumn, row, column), worked out
// without building it: for weighing one way of drawing against another.
std::size_t PlainMoveLength(int fromRow, int fromColumn, int row, int column) {
    if (fromRow == row && fromColumn == column) return 0;
    const std::size_t absolute = row == 1 && column == 1 ? 3 : 3 + Digits(row) + (column != 1 ? 1 + Digits(column) : 0);
    if (fromRow == 0) return absolute;
    const int down = row - fromRow;
    std::size_t vertical = 0;
    if (down > 0) vertical = std::min(CsiCountLength(down), static_cast<std::size_t>(down));
    else if (down < 0) vertical = CsiCountLength(-down);
    std::size_t horizontal = 0;
    if (fromColumn != column) {
        horizontal = column == 1 ? 1 : CsiCountLength(column);
        const int right = column - fromColumn;
        if (fromColumn != 0 && right != 0)
            horizontal = std::min(horizontal, CsiCountLength(right < 0 ? -right : right));
    }
    return std::min(absolute, vertical + horizontal);
}

// Builds one way of drawing a frame, keeping `shown` in step with every
// byte added.
class FrameWriter {
public:
    FrameWriter(TerminalFrame& shown, const Screen& screen) : shown_(shown), screen_(screen) {}

    std::string& bytes() { return out_; }

    // Everything blank in black: the clear fills with the current background.
    void ClearAll() {
        if (!shown_.cellsKnown) shown_.pen.reset();  // whatever the shell left is unknown
        SetPen(BlackPen(shown_.pen));
        out_ += "\x1b[2J";
        shown_.cells.fill(Cell{' ', *shown_.pen});
        shown_.cellsKnown = true;
    }

    // Rows 1 to 24 up by `count` inside a scroll region; row 25 stays.
    void ScrollWindow(int count) {
        SetPen(BlackPen(shown_.pen));
        out_ += "\x1b[1;" + std::to_string(kWindowRows) + "r";
        std::string scroll = CursorPosition(kWindowRows, 1) + std::string(static_cast<std::size_t>(count), '\n');
        if (shown_.traits.scrollUp) Shorter(scroll, CsiCount(count, 'S'));
        out_ += scroll;
        out_ += "\x1b[r";
        // Setting the region homes the cursor in some terminals, not in others.
        shown_.cursorRow = 0;
        shown_.cursorColumn = 0;
        auto window = shown_.cells.begin();
        auto windowEnd = window + kWindowRows * kColumns;
        std::copy(window + count * kColumns, windowEnd, window);
        std::fill(windowEnd - count * kColumns, windowEnd, Cell{' ', *shown_.pen});
    }

    // Draws every cell that looks different.
    void DrawCells() {
        for (int row = 1; row <= kRows; ++row) {
            int column = 1;
            while (column <= kColumns) {
                if (Same(row, column)) {
                    ++column;
                    continue;
                }
                MoveTo(row, column);
                column = DrawRun(row, column) + 1;
            }
        }
    }

    void PlaceCursor() {
        if (screen_.cursorVisible()) {
            MoveTo(screen_.cursorRow(), std::min(screen_.cursorColumn(), kColumns));
            const CursorShape shape = screen_.cursorShape();
            if (shown_.cursorShape != shape) {
                out_ += shape == CursorShape::Underline ? "\x1b[4 q" : "\x1b[2 q";
                shown_.cursorShape = shape;
            }
            if (shown_.cursorVisible != true) out_ += "\x1b[?25h";
            shown_.cursorVisible = true;
        } else {
            if (shown_.cursorVisible != false) out_ += "\x1b[?25l";
            shown_.cursorVisible = false;
        }
    }

private:
    bool Same(int row, int column) const {
        return LooksSame(shown_.cells[Index(row, column)], screen_.At(row, column));
    }

    static std::string PenBytes(std::optional<std::uint8_t> old, std::uint8_t attr) {
        if (old == attr) return {};
        std::string codes;
        auto add = [&codes](int code) {
            if (!codes.empty()) codes += ';';
            codes += std::to_string(code);
        };
        if (!old) {
            // Clears bold, underline and the like that the shell may have left.
            add(0);
            if (Blinks(attr)) add(5);
            add(ForegroundSgr(attr));
            add(BackgroundSgr(attr));
        } else {
            if (Blinks(*old) != Blinks(attr)) add(Blinks(attr) ? 5 : 25);
            if (ForegroundOf(*old) != ForegroundOf(attr)) add(ForegroundSgr(attr));
            if (Background(*old) != Background(attr)) add(BackgroundSgr(attr));
        }
        return "\x1b[" + codes + "m";
    }

    void SetPen(std::uint8_t attr) {
        out_ += PenBytes(shown_.pen, attr);
        shown_.pen = attr;
    }

    void MoveTo(int row, int column) {
        std::string best = PlainMove(shown_.cursorRow, shown_.cursorColumn, row, column);
        if (!best.empty() && row == shown_.cursorRow && shown_.cursorColumn != 0 && column > shown_.cursorColumn) {
            if (std::optional<std::string> rewrite = Rewrite(row, column, best.size())) best = std::move(*rewrite);
        }
        out_ += best;
        shown_.cursorRow = row;
        shown_.cursorColumn = column;
    }

    // Writing the unchanged cells between the cursor and `column` again, if
    // that is shorter than `budget` bytes and needs no colour change.
    std::optional<std::string> Rewrite(int row, int column, std::size_t budget) const {
        if (!shown_.cellsKnown || !shown_.pen) return std::nullopt;
        std::string text;
        for (int c = shown_.cursorColumn; c < column; ++c) {
            const Cell cell = shown_.cells[Index(row, c)];
            if (!LooksSame(Cell{cell.ch, *shown_.pen}, cell)) return std::nullopt;
            text += cp437::ToUtf8(cell.ch);
            if (text.size() >= budget) return std::nullopt;
        }
        return text;
    }

    // The first cell from (row, column) on, row by row, that looks different.
    std::optional<std::pair<int, int>> NextChange(int row, int column) const {
        for (; row <= kRows; ++row, column = 1)
            for (; column <= kColumns; ++column)
                if (!Same(row, column)) return std::pair{row, column};
        return std::nullopt;
    }

    // The bytes of the move that would follow a step leaving the cursor at
    // (row, column) with everything up to `covered` in this row drawn.
    std::size_t FollowingMove(int row, int column, int covered) const {
        const auto next = NextChange(row, covered + 1);
        if (!next) return 0;
        return PlainMoveLength(row, column, next->first, next->second);
    }

    // Draws the changed cell under the cursor and, in one step, as many of
    // the identical cells after it as pays; returns the last column drawn.
    int DrawRun(int row, int column) {
        const Cell wanted = screen_.At(row, column);
        const std::uint8_t pen = PenFor(wanted, shown_.pen);
        const std::string glyph(cp437::ToUtf8(wanted.ch));
        // The run of cells drawn alike, and the last changed cell in it.
        int last = column;
        for (int c = column + 1; c <= kColumns && c - last <= kLongestRewrittenGap; ++c) {
            const Cell next = screen_.At(row, c);
            if (cp437::CodePoint(next.ch) != cp437::CodePoint(wanted.ch)) break;
            if (next.attr != wanted.attr && !(IsBlank(wanted.ch) && Background(next.attr) == Background(wanted.attr)))
                break;
            if (!Same(row, c)) last = c;
        }
        const int length = last - column + 1;
        const std::string penBytes = PenBytes(shown_.pen, pen);
        const int after = last == kColumns ? 0 : last + 1;  // past column 80 the column is unknown

        enum class Way { Glyphs, Repeat, Erase, EraseLine };
        Way way = Way::Glyphs;
        std::size_t cost = static_cast<std::size_t>(length) * glyph.size() + FollowingMove(row, after, last);
        auto consider = [&](Way candidate, std::size_t bytes) {
            if (bytes < cost) {
                way = candidate;
                cost = bytes;
            }
        };
        if (shown_.traits.repeat && length > 1)
            consider(Way::Repeat, glyph.size() + 3 + Digits(length - 1) + FollowingMove(row, after, last));
        if (IsSpace(wanted.ch)) {
            consider(Way::Erase, 3 + Digits(length) + FollowingMove(row, column, last));
            bool blackToEnd = Background(wanted.attr) == 0;
            for (int c = column; blackToEnd && c <= kColumns; ++c) {
                const Cell cell = screen_.At(row, c);
                blackToEnd = IsSpace(cell.ch) && Background(cell.attr) == 0;
            }
            if (blackToEnd) consider(Way::EraseLine, 3 + FollowingMove(row, column, kColumns));
        }

        out_ += penBytes;
        shown_.pen = pen;
        switch (way) {
            case Way::Glyphs:
                for (int i = 0; i < length; ++i) out_ += glyph;
                break;
            case Way::Repeat: out_ += glyph + CsiNumber(length - 1, 'b'); break;
            case Way::Erase: out_ += CsiNumber(length, 'X'); break;
            case Way::EraseLine:
                out_ += "\x1b[K";
                last = kColumns;
                break;
        }
        const bool erased = way == Way::Erase || way == Way::EraseLine;
        // The cells drawn look like the screen's own: keep those, so that the
        // next frame finds them equal at once.
        for (int c = column; c <= last; ++c) shown_.cells[Index(row, c)] = screen_.At(row, c);
        // An erase leaves the cursor where it was.
        if (!erased) shown_.cursorColumn = last == kColumns ? 0 : last + 1;
        return last;
    }

    TerminalFrame& shown_;
    const Screen& screen_;
    std::string out_;
};

// The fewest bytes a drawing after a clear could take: the clear, and a byte
// for each stretch of cells that is not blank black.
std::size_t ClearLowerBound(const Screen& screen) {
    std::size_t bound = 4;
    for (int row = 1; row <= kRows; ++row) {
        bool inStretch = false;
        for (int column = 1; column <= kColumns; ++column) {
            const Cell cell = screen.At(row, column);
            const bool blackBlank = IsBlank(cell.ch) && Background(cell.attr) == 0;
            if (!blackBlank && !inStretch) ++bound;
            inStretch = !blackBlank;
        }
    }
    return bound;
}

}  // namespace

std::string Render(TerminalFrame& shown, const Screen& screen, int beeps) {
    std::optional<TerminalFrame> best;
    std::string bestBytes;
    auto tryWay = [&](auto prepare) {
        TerminalFrame frame = shown;
        FrameWriter writer(frame, screen);
        prepare(writer);
        writer.DrawCells();
        writer.PlaceCursor();
        if (!best || writer.bytes().size() < bestBytes.size()) {
            best = frame;
            bestBytes = std::move(writer.bytes());
        }
    };
    if (shown.cellsKnown) {
        tryWay([](FrameWriter&) {});
        const long scrolled = screen.scrollCount() - shown.scrollsSeen;
        if (scrolled > 0 && scrolled < kWindowRows)
            tryWay([scrolled](FrameWriter& writer) { writer.ScrollWindow(static_cast<int>(scrolled)); });
    }
    if (!best || (bestBytes.size() > 4 && bestBytes.size() > ClearLowerBound(screen)))
        tryWay([](FrameWriter& writer) { writer.ClearAll(); });
    shown = *best;
    shown.scrollsSeen = screen.scrollCount();
    bestBytes.append(static_cast<std::size_t>(std::max(beeps, 0)), '\a');
    return bestBytes;
}

}  // namespace qsl
