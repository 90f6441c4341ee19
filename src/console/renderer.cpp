#include "console/renderer.h"

#include <algorithm>
#include <cstddef>

#include "console/cp437.h"

namespace qsl {

namespace {

// SGR colour numbers of the PC colours 0 to 7 (black, blue, green, cyan, red,
// magenta, brown, light grey); add 30/40 for normal, 90 for the bright half.
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

int ForegroundSgr(std::uint8_t attr) {
    const int colour = attr & 0x0F;
    return (colour < 8 ? 30 : 90) + kAnsiOrder[static_cast<std::size_t>(colour & 0x07)];
}

int BackgroundSgr(std::uint8_t attr) { return 40 + kAnsiOrder[static_cast<std::size_t>((attr >> 4) & 0x07)]; }

bool Blinks(std::uint8_t attr) { return (attr & 0x80) != 0; }

// A blank shows its background alone: its foreground and blink are unseen.
bool IsBlank(std::uint8_t ch) {
    const char32_t glyph = cp437::CodePoint(ch);
    return glyph == U' ' || glyph == U'\u00A0';
}

// Whether a terminal cell drawn as `shown` looks exactly like `wanted`.
bool LooksSame(Cell shown, Cell wanted) {
    if (cp437::CodePoint(shown.ch) != cp437::CodePoint(wanted.ch)) return false;
    if (shown.attr == wanted.attr) return true;
    return IsBlank(wanted.ch) && (shown.attr & 0x70) == (wanted.attr & 0x70);
}

// The pen to draw `cell` with, given the pen in use: a blank keeps the
// foreground and blink in use, so that a space costs no colour change.
std::uint8_t PenFor(Cell cell, std::optional<std::uint8_t> pen) {
    if (!pen || !IsBlank(cell.ch)) return cell.attr;
    return static_cast<std::uint8_t>((*pen & 0x8F) | (cell.attr & 0x70));
}

std::size_t Index(int row, int column) { return static_cast<std::size_t>((row - 1) * kColumns + (column - 1)); }

std::string CsiCount(int count, char final) {
    std::string text = "\x1b[";
    if (count != 1) text += std::to_string(count);
    text += final;
    return text;
}

std::string CursorPosition(int row, int column) {
    if (row == 1 && column == 1) return "\x1b[H";
    std::string text = "\x1b[" + std::to_string(row);
    if (column != 1) text += ";" + std::to_string(column);
    return text + "H";
}

// Builds one frame's bytes, keeping `shown` in step with every byte added.
class FrameWriter {
public:
    FrameWriter(TerminalFrame& shown, std::string& out) : shown_(shown), out_(out) {}

    void MoveTo(int row, int column, bool mayRewrite) {
        if (shown_.cursorRow == row && shown_.cursorColumn == column) return;
        std::string best = CursorPosition(row, column);
        if (shown_.cursorRow != 0) {
            const std::string relative = RelativeMove(row, column);
            if (relative.size() < best.size()) best = relative;
            if (mayRewrite && row == shown_.cursorRow && column > shown_.cursorColumn) {
                const std::optional<std::string> rewrite = Rewrite(row, column, best.size());
                if (rewrite) best = *rewrite;
            }
        }
        out_ += best;
        shown_.cursorRow = row;
        shown_.cursorColumn = column;
    }

    void SetPen(std::uint8_t attr) {
        if (shown_.pen == attr) return;
        std::string codes;
        auto add = [&codes](int code) {
            if (!codes.empty()) codes += ';';
            codes += std::to_string(code);
        };
        if (!shown_.pen) {
            // Clears bold, underline and the like that the shell may have left.
            add(0);
            if (Blinks(attr)) add(5);
            add(ForegroundSgr(attr));
            add(BackgroundSgr(attr));
        } else {
            const std::uint8_t old = *shown_.pen;
            if (Blinks(old) != Blinks(attr)) add(Blinks(attr) ? 5 : 25);
            if ((old & 0x0F) != (attr & 0x0F)) add(ForegroundSgr(attr));
            if ((old & 0x70) != (attr & 0x70)) add(BackgroundSgr(attr));
        }
        out_ += "\x1b[" + codes + "m";
        shown_.pen = attr;
    }

    void PutCell(int row, int column, Cell cell) {
        SetPen(PenFor(cell, shown_.pen));
        out_ += cp437::ToUtf8(cell.ch);
        shown_.cells[Index(row, column)] = Cell{cell.ch, *shown_.pen};
        // With autowrap off the cursor stays on column 80 after writing there.
        shown_.cursorColumn = std::min(column + 1, kColumns);
    }

private:
    // A move made of steps from where the cursor stands (LF, CR, CUU/CUD,
    // CUF/CUB): cheaper than CUP for the small steps of an edited line.
    std::string RelativeMove(int row, int column) const {
        std::string text;
        const int down = row - shown_.cursorRow;
        if (down > 0 && down <= 2) text.append(static_cast<std::size_t>(down), '\n');
        else if (down > 0) text += CsiCount(down, 'B');
        else if (down < 0) text += CsiCount(-down, 'A');
        const int right = column - shown_.cursorColumn;
        if (right != 0 && column == 1) text += '\r';
        else if (right > 0) text += CsiCount(right, 'C');
        else if (right < 0) text += CsiCount(-right, 'D');
        return text;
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

    TerminalFrame& shown_;
    std::string& out_;
};

}  // namespace

std::string Render(TerminalFrame& shown, const Screen& screen, int beeps) {
    std::string out;
    FrameWriter writer(shown, out);
    const bool redrawAll = !shown.cellsKnown;
    if (redrawAll) {
        // Erase fills with the current background: make it black first.
        shown.pen.reset();
        writer.SetPen(0x07);
        out += "\x1b[2J";
    }
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const Cell cell = screen.At(row, column);
            if (!redrawAll && LooksSame(shown.cells[Index(row, column)], cell)) continue;
            writer.MoveTo(row, column, !redrawAll);
            writer.PutCell(row, column, cell);
        }
    }
    shown.cellsKnown = true;

    if (screen.cursorVisible()) {
        writer.MoveTo(screen.cursorRow(), std::min(screen.cursorColumn(), kColumns), true);
        const CursorShape shape = screen.cursorShape();
        if (shown.cursorShape != shape) {
            out += shape == CursorShape::Underline ? "\x1b[4 q" : "\x1b[2 q";
            shown.cursorShape = shape;
        }
        if (shown.cursorVisible != true) out += "\x1b[?25h";
        shown.cursorVisible = true;
    } else {
        if (shown.cursorVisible != false) out += "\x1b[?25l";
        shown.cursorVisible = false;
    }
    out.append(static_cast<std::size_t>(std::max(beeps, 0)), '\a');
    return out;
}

}  // namespace qsl
