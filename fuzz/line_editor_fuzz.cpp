// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds random keys to the line editor on a screen. The first two bytes place
// the start of the line (row, column); every further pair is one key. After
// each key: the line holds at most 255 characters, the edit position lies
// within it, the cursor is on the screen, and while the screen has not
// scrolled the echo on screen is the line itself followed by no trail. An
// ended line (Enter, Ctrl+C) is followed by a fresh one on the next row, as
// line input does.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/key.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "fuzz_check.h"

using qsl::fuzz::Require;

namespace {

qsl::Key KeyOf(std::uint8_t kind, std::uint8_t value) {
    if (kind == 0xFF) return qsl::Key::Break();
    if (kind % 4 == 0) return qsl::Key::Scan(value);
    return qsl::Key::Char(value);
}

// Where the editor that started at (`row`, `column`) echoes line index `i`.
void EchoCell(int row, int column, std::size_t i, int& echoRow, int& echoColumn) {
    const std::size_t offset = static_cast<std::size_t>(column - 1) + i;
    echoRow = row + static_cast<int>(offset / qsl::kColumns);
    echoColumn = static_cast<int>(offset % qsl::kColumns) + 1;
}

// The echo of `editor`, started at (`row`, `column`) on a screen that has not
// scrolled since: the line's characters, then a blank where a longer line stood.
void RequireEcho(const qsl::Screen& screen, const qsl::LineEditor& editor, int row, int column, std::size_t longest) {
    const std::string& line = editor.line();
    for (std::size_t i = 0; i < longest; ++i) {
        int r = 0;
        int c = 0;
        EchoCell(row, column, i, r, c);
        if (r > qsl::kRows) return;
        const std::uint8_t shown = screen.At(r, c).ch;
        if (i < line.size()) Require(shown == static_cast<std::uint8_t>(line[i]), "the echo is the line");
        else Require(shown == ' ', "a shortened line leaves no trail");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    qsl::Screen screen;
    int row = data[0] % qsl::kRows + 1;
    int column = data[1] % qsl::kPastLastColumn + 1;
    screen.PlaceCursor(row, column);

    auto editor = std::make_unique<qsl::LineEditor>(screen);
    long scrolls = screen.scrollCount();
    std::size_t longest = 0;
    for (std::size_t at = 2; at + 1 < size; at += 2) {
        const qsl::LineEditor::Outcome outcome = editor->Feed(KeyOf(data[at], data[at + 1]));

        Require(editor->line().size() <= qsl::LineEditor::kMaxLength, "the line holds at most 255");
        Require(editor->position() <= editor->line().size(), "the position lies within the line");
        Require(screen.cursorRow() >= 1 && screen.cursorRow() <= qsl::kRows, "the cursor row is on the screen");
        Require(screen.cursorColumn() >= 1 && screen.cursorColumn() <= qsl::kPastLastColumn,
                "the cursor column is on the screen");
        longest = std::max(longest, editor->line().size());
        if (screen.scrollCount() == scrolls) RequireEcho(screen, *editor, row, column, longest);

        if (outcome != qsl::LineEditor::Outcome::Editing) {
            if (outcome == qsl::LineEditor::Outcome::Break) {
                Require(editor->position() == editor->line().size(), "a break leaves the cursor after the line");
            }
            screen.LineEnd();
            row = screen.cursorRow();
            column = screen.cursorColumn();
            editor = std::make_unique<qsl::LineEditor>(screen);
            scrolls = screen.scrollCount();
            longest = 0;
        }
    }
    return 0;
}
