// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pty/emulated_screen.h"

#include <cstdio>

#include <vterm.h>

#include "text/cp437.h"

namespace qsl::pty {

namespace {

// Feeds terminal output to libvterm and answers questions about the resulting screen. The
// constructor builds the terminal, Write pushes bytes through it, and the readers fetch single
// cells by 1-based position, from which the row, match and search functions build their text.
// Cursor visibility, cursor shape, the alternate screen and the bell count come instead from
// callbacks that libvterm makes while it handles input. FindStrayControl stands apart: it scans
// the raw bytes and needs no screen.
void AppendUtf8(std::string& text, char32_t cp) {
    if (cp < 0x80) {
        text += static_cast<char>(cp);
    } else if (cp < 0x800) {
        text += static_cast<char>(0xC0 | (cp >> 6));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes cover the box-drawing characters: U+2554 becomes E2 95 94.
        text += static_cast<char>(0xE0 | (cp >> 12));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (cp >> 18));
        text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Returns -1 for RGB colours and palette entries above 15 as well as for the default, so callers
// cannot tell these apart.
int ColourIndex(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
    // ANSI order (red before blue) back to the PC's (blue before red).
    constexpr int kPcOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Bit 3 is brightness and passes through unchanged; only the low three bits are reordered.
    // ANSI 11 is 8 | 3, and entry 3 maps to 6, giving PC colour 14, yellow.
    return (colour.indexed.idx & 8) | kPcOrder[colour.indexed.idx & 7];
}

}  // namespace

// libvterm calls back into the screen object through these.
struct EmulatorCallbacks {
    // The user pointer is the screen object registered in the constructor. Properties without a
    // case are ignored but still reported as handled.
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<EmulatedScreen*>(user);
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = value->boolean != 0; break;
            case VTERM_PROP_ALTSCREEN: self->altScreen_ = value->boolean != 0; break;
            case VTERM_PROP_CURSORSHAPE:
                self->cursorShape_ = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::Underline
                                     : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::Bar
                                                                                        : CursorShape::Block;
                break;
            default: break;
        }
        return 1;
    }
    // The count only grows, so a test for one particular bell has to compare it before and after.
    static int Bell(void* user) {
        ++static_cast<EmulatedScreen*>(user)->bells_;
        return 1;
    }
};

namespace {

VTermScreenCallbacks MakeCallbacks() {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = EmulatorCallbacks::SetTermProp;
    callbacks.bell = EmulatorCallbacks::Bell;
    return callbacks;
}

// libvterm keeps the pointer to this table rather than a copy, so the table must outlive every
// screen.
const VTermScreenCallbacks kCallbacks = MakeCallbacks();

}  // namespace

// The callbacks are registered before the reset so that the properties the reset announces reach
// the members. libvterm holds `this` from here on, so the object must stay at its address.
EmulatedScreen::EmulatedScreen(int rows, int columns)
    : vt_(vterm_new(rows, columns)), screen_(nullptr), rows_(rows), columns_(columns) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
}

// screen_ belongs to vt_ and is freed along with it.
EmulatedScreen::~EmulatedScreen() { vterm_free(vt_); }

// libvterm keeps its parser state between calls, so an escape sequence may be split over two
// writes.
void EmulatedScreen::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

// The stored size bounds the loops of the row readers and Find, so it must change together with
// libvterm's.
void EmulatedScreen::Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
    vterm_screen_flush_damage(screen_);
}

namespace {

// Turns the 1-based position into libvterm's 0-based one: (23, 26) is read at row 22, column 25.
// The cell starts zeroed, so a position outside the screen reads as a blank.
VTermScreenCell CellOf(VTermScreen* screen, int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
}

}  // namespace

char32_t EmulatedScreen::Char(int row, int column) const {
    const char32_t cp = CellOf(screen_, row, column).chars[0];
    return cp == 0 ? U' ' : cp;
}

std::optional<std::uint8_t> EmulatedScreen::Byte(int row, int column) const {
    return cp437::FromCodePoint(Char(row, column));
}

int EmulatedScreen::Foreground(int row, int column) const { return ColourIndex(CellOf(screen_, row, column).fg, true); }
int EmulatedScreen::Background(int row, int column) const {
    return ColourIndex(CellOf(screen_, row, column).bg, false);
}
bool EmulatedScreen::Blink(int row, int column) const { return CellOf(screen_, row, column).attrs.blink != 0; }

std::string EmulatedScreen::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) AppendUtf8(text, Char(row, column));
    return text;
}

// Yields one byte per column, so index k is column k + 1, which does not hold for the UTF-8 of
// RowText.
std::string EmulatedScreen::RowBytes(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += static_cast<char>(Byte(row, column).value_or('?'));
    return text;
}

// Reads cells until it has as many bytes as `utf8`, or the row ends. Text that would run past the
// last column therefore never matches, and a trailing blank also matches a cell never written.
bool EmulatedScreen::TextAt(int row, int column, std::string_view utf8) const {
    std::string text;
    for (int c = column; c <= columns_ && text.size() < utf8.size(); ++c) AppendUtf8(text, Char(row, c));
    return text == utf8;
}

std::optional<std::pair<int, int>> EmulatedScreen::Find(std::string_view utf8) const {
    for (int row = 1; row <= rows_; ++row) {
        const std::string text = RowText(row);
        const std::size_t at = text.find(utf8);
        if (at == std::string::npos) continue;
        // Count the characters before the match to get its column.
        int column = 1;
        // Continuation bytes have the form 10xxxxxx and are skipped. After a three-byte border
        // character and a blank, `at` is 4 but the column is 3.
        for (std::size_t i = 0; i < at; ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
        }
        return std::pair{row, column};
    }
    return std::nullopt;
}

// The position is asked of libvterm at the time of the call, while visibility and shape are the
// last values the callbacks stored.
CursorState EmulatedScreen::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return CursorState{pos.row + 1, pos.col + 1, cursorVisible_, cursorShape_};
}

std::string FindStrayControl(std::string_view output) {
    auto describe = [&](std::size_t at, const char* what) {
        char text[96];
        std::snprintf(text, sizeof text, "%s 0x%02X at byte %zu", what, static_cast<unsigned char>(output[at]), at);
        return std::string(text);
    };
    std::size_t i = 0;
    while (i < output.size()) {
        const auto b = static_cast<unsigned char>(output[i]);
        if (b == 0x1B) {
            std::size_t j = i + 1;
            // In ESC [ 2 ; 5 H, j passes the parameters and stops at H, index 5, so scanning
            // resumes at 6.
            if (j < output.size() && output[j] == '[') {
                ++j;
                while (j < output.size() && static_cast<unsigned char>(output[j]) >= 0x20 &&
                       static_cast<unsigned char>(output[j]) <= 0x3F)
                    ++j;
                while (j < output.size() && static_cast<unsigned char>(output[j]) >= 0x20 &&
                       static_cast<unsigned char>(output[j]) <= 0x2F)
                    ++j;
            } else {
                while (j < output.size() && static_cast<unsigned char>(output[j]) >= 0x20 &&
                       static_cast<unsigned char>(output[j]) <= 0x2F)
                    ++j;
            }
            // Output that ends before the final byte is reported at its ESC, so pass whole output
            // rather than a chunk cut at random.
            if (j >= output.size()) return describe(i, "unfinished escape sequence");
            const auto final = static_cast<unsigned char>(output[j]);
            if (final < 0x30 || final > 0x7E) return describe(j, "control byte inside an escape sequence:");
            i = j + 1;
        } else if (b == 0xC2 && i + 1 < output.size() && static_cast<unsigned char>(output[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(output[i + 1]) <= 0x9F) {
            // U+0080 to U+009F are encoded as C2 80 to C2 9F; the second byte is the one reported.
            return describe(i + 1, "C1 control");
        } else if ((b < 0x20 && b != '\a' && b != '\r' && b != '\n') || b == 0x7F) {
            // Tab and backspace are reported too, since only BEL, CR and LF are let through.
            return describe(i, "control byte");
        } else {
            ++i;
        }
    }
    return {};
}

}  // namespace qsl::pty
