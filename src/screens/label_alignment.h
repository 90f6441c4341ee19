// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Menu choice 3: prints a block of "X" one label high, as often as the
// operator asks, so that the label strip can be lined up in the printer.
// A station on sheets or rolls prints its outline page there instead.

#include <functional>

#include "console/text_console.h"
#include "printer/printer_port.h"

namespace qsl {

// Shows the alignment screen and prints the grid on each "Y" or "y"; returns
// on any other answer (the caller shows the main menu).
void LabelAlignment(TextConsole& console, PrinterPort& printer);

// The same screen and questions, with `printTest` run on each "Y" or "y"
// in place of the grid.
void LabelAlignment(TextConsole& console, const std::function<void()>& printTest);

// The strip's test: the grid, as one job.
void PrintAlignmentGrid(PrinterPort& printer);

}  // namespace qsl
