// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The strip's printer bytes: ESC/P for the dot-matrix printer, the text in
// code page 437, lines broken by the printer's 80-column rule.
//
// The rule counts columns as the PC's BASIC counted them for its printer:
// every byte from 32 up takes a column (the letters of an ESC sequence
// too), a carriage return goes back to 0, a backspace one back, and at 80 a
// line end comes by itself. An item (a phrase or a value of a label) that
// would not fit on what is left of a started line goes to the next one. The
// count goes on from one run to the next, as the printer's head does: a run
// without a label leaves it past the set-up's bytes.

#include <cstddef>
#include <string>
#include <vector>

#include "label_run/compose.h"

namespace qsl {

// The printer's column as the width rule counts it (see above), kept by a
// program from one run to the next.
struct StripColumn {
    int column = 0;
};

// The run: the printer set-up bytes (letter quality), then one six-line
// label each, in order: the heading double width, the lines under it
// condensed, each piece an item of its own, and a sixth line that only
// cancels condensed printing. The labels (indexes into `labels`) that the
// width rule gave more lines than that are added to `longer`: every label
// after such a one prints lower on the strip.
// The labels are made one at a time, so that the run holds one label's
// lines and the bytes.
std::string StripLabels(const LabelList& labels, StripColumn& column, std::vector<std::size_t>* longer = nullptr);
std::string StripLabels(const LabelSet& labels, StripColumn& column, std::vector<std::size_t>* longer = nullptr);

// Five rows of 35 "X", each "X" an item of its own, then an empty line: six
// printer lines, the height of one label.
std::string StripAlignmentGrid(StripColumn& column);

}  // namespace qsl
