// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The next free label of the sheet in the station's printer, kept by the
// programs in a small file of their own in the station directory,
// "NEXTLABEL.DTA": one line, the position and the stock it is on
// ("7 Avery L7160"). A page run starts there, and the programs move it on
// once the printer took the run, wrapping to 1 when a sheet is used up;
// `qslprint --next-label N` sets it for a new sheet or one turned over.
//
// The file is written by the safe save; whoever reads it to change it holds
// the station journal's lock meanwhile, so that two programs never undo
// each other.

#include <optional>
#include <string>
#include <string_view>

#include "sheets/stock.h"

namespace qsl::sheets {

inline constexpr std::string_view kNextLabelFile = "NEXTLABEL.DTA";

// The next free label of `stock` in the station directory `directory`: 1
// when no run has been kept, when the one kept was on another stock (a new
// stock is a new sheet), or when it is not on a page of `stock`. Throws
// Failure for a file that cannot be read or that the programs did not write:
// "NEXTLABEL.DTA: not a next-label file (qslprint --next-label N sets it)".
int ReadNextLabel(const std::string& directory, const Stock& stock);

// Keeps `position` (1 to LabelsPerPage) as the next free label of `stock`.
// Throws Failure with the file's name and the disk's message; the old file
// then stays whole.
void SaveNextLabel(const std::string& directory, const Stock& stock, int position);

// The labels of `stock` from `start` up to `next` that a run took, as the
// run's contacts keep them while a printer's job holds them ("3 6 Avery
// L7160").
std::string TakenLabels(const Stock& stock, int start, int next);
// The labels of TakenLabels read back: nothing for a text it did not write.
struct TakenRange {
    int start = 0;  // the first label taken
    int next = 0;   // the next free label after them (on a later sheet when not above `start`)
    std::string stock;
};
std::optional<TakenRange> ReadTakenLabels(std::string_view taken);
// The labels `taken` (TakenLabels) as a message names them: "labels 3 to 5
// of Avery L7160", and for a run that went on to a later sheet "labels of
// Avery L7160 from label 20 to label 4 of a later sheet".
std::string TakenLabelsText(std::string_view taken);
// Gives the labels `taken` (TakenLabels) back to the sheet when the next
// free label still stands where they left it: no run took labels after
// them. Anything else is let be. Throws Failure as SaveNextLabel does.
void GiveBackLabels(const std::string& directory, std::string_view taken);

}  // namespace qsl::sheets
