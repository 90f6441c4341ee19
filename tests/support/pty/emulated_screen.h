// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A terminal's screen fed with the bytes a program writes: libvterm in
// UTF-8 mode with the alternate screen enabled, read back cell by cell as an
// operator would see it. Positions are 1-based (row, column) as on the
// program's own screen.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct VTerm;
struct VTermScreen;

namespace qsl::pty {

enum class CursorShape { Block, Underline, Bar };

struct CursorState {
    int row = 1;
    int column = 1;
    bool visible = true;
    CursorShape shape = CursorShape::Block;
};

class EmulatedScreen {
public:
    EmulatedScreen(int rows, int columns);
    ~EmulatedScreen();
    EmulatedScreen(const EmulatedScreen&) = delete;
    EmulatedScreen& operator=(const EmulatedScreen&) = delete;

    void Write(std::string_view bytes);
    void Resize(int rows, int columns);
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // The cell's character as Unicode (U+0020 for a cell never written).
    char32_t Char(int row, int column) const;
    // The code page 437 byte whose glyph the cell shows, if any.
    std::optional<std::uint8_t> Byte(int row, int column) const;
    // The PC colour (0 to 15: 1 blue, 4 red, 14 yellow, ...) the cell shows,
    // or -1 for the terminal's default colour. A blank shows no foreground
    // and the program may draw it in any: check only its background.
    int Foreground(int row, int column) const;
    int Background(int row, int column) const;
    bool Blink(int row, int column) const;
    // The row as UTF-8, and as code page 437 bytes ('?' where no byte fits).
    std::string RowText(int row) const;
    std::string RowBytes(int row) const;
    // The first (row, column) where `utf8` stands, searching row by row.
    std::optional<std::pair<int, int>> Find(std::string_view utf8) const;
    bool TextAt(int row, int column, std::string_view utf8) const;

    CursorState cursor() const;
    bool altScreen() const { return altScreen_; }
    int bells() const { return bells_; }

private:
    friend struct EmulatorCallbacks;
    VTerm* vt_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    CursorShape cursorShape_ = CursorShape::Block;
    bool altScreen_ = false;
    int bells_ = 0;
};

// Describes the first byte of terminal output that would reach the screen
// as a control character: anything below 0x20 or 0x7F that is not part of
// an escape sequence, BEL, CR or LF, and UTF-8 encoded C1 controls. Empty
// when there is none.
std::string FindStrayControl(std::string_view output);

}  // namespace qsl::pty
