// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A QSL label as lines of text in UTF-8, each with the style it is printed
// in, made once from the contact and the profile for whichever encoder
// prints it: the strip's printer bytes or a page of sheet or roll labels.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/page_run.h"

namespace qsl {

enum class LineStyle {
    Heading,  // the callsign line: double width on the strip, large and bold on a page
    Body,     // the other lines: condensed on the strip, one smaller size on a page
};

struct LabelLine {
    LineStyle style = LineStyle::Body;
    std::string text;  // UTF-8
    // Where each piece that the line was made of ends in `text`: the phrases
    // and the contact's values. The strip's printer takes each piece as an
    // item of its own, and its width rule looks at one item at a time. Empty
    // for a line that is one piece.
    std::vector<std::size_t> pieceEnds{};

    // Adds `piece` at the end of the line.
    void Append(std::string_view piece);
    // The pieces, in order; a line of one piece gives its text.
    std::vector<std::string_view> Pieces() const;
};

struct LabelText {
    std::vector<LabelLine> lines;
};

// One label of a run: its lines, and for a station's grouped contacts (on
// pages alone) a table below them and closing lines under the table.
struct Label {
    LabelText text;
    sheets::ContactTable table{};
    LabelText closing{};
};

}  // namespace qsl
