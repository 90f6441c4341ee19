// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small line editor of line input: a state machine fed one Key at a
// time, holding the typed line and echoing it on the Screen from where the
// prompt ended, continuing on the next rows and scrolling like written text.

#include <cstddef>
#include <string>
#include <vector>

#include "console/key.h"
#include "console/screen.h"

namespace qsl {

class LineEditor {
public:
    static constexpr std::size_t kMaxLength = 255;

    enum class Outcome {
        Editing,  // the key was taken (or beeped at); keep feeding keys
        Done,     // Enter: line() is the answer
        Break,    // Ctrl+C or Ctrl+Break: the cursor stands after the line
    };

    // Starts an empty line in overwrite mode at the screen's cursor and shows
    // the cursor there.
    explicit LineEditor(Screen& screen);

    Outcome Feed(Key key);

    const std::string& line() const { return line_; }
    std::size_t position() const { return position_; }
    bool insertMode() const { return insertMode_; }

private:
    // A control code that is no character of the line (or DEL): an editing
    // key, or a beep.
    Outcome FeedControl(std::uint8_t code);
    Outcome FeedScan(std::uint8_t scan);

    // Types one character by the current mode; false (and a beep) when the
    // line is full.
    bool TypeChar(char ch);
    void Erase(std::size_t from, std::size_t count);
    // A cursor move; every move leaves insert mode.
    void MoveTo(std::size_t position);
    std::size_t PreviousWordStart() const;
    std::size_t NextWordStart() const;

    // Rewrites the echo of line indexes `from` to `to` (exclusive); indexes
    // past the line's end become blanks, so a shorter line leaves no trail.
    void Redraw(std::size_t from, std::size_t to);
    void PutAt(std::size_t index, char ch);
    // Puts the screen cursor at the edit position, shaped by the mode.
    void PlaceCursor();
    // Moves the remembered rows up by the scrolls made since last looked.
    void FollowScrolling();

    Screen& screen_;
    std::string line_;
    std::size_t position_ = 0;
    bool insertMode_ = false;

    int startColumn_;        // column where the line starts, 1 to 81
    std::vector<int> rows_;  // screen row of each row-long piece of the echo
    long seenScrolls_;       // screen scrolls already applied to rows_
};

}  // namespace qsl
