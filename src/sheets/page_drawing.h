// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Page labels drawn as PDF with cairo, their text laid out with pango and
// fontconfig; the fonts are embedded (as subsets) in the file.
//
// A label's lines keep inside the label less its margin. The body lines of a
// run share one size: the largest, up to 10 pt, at which the longest of them
// (and a table, if there is one) fits the width and the lines fit the height
// of every label of the run. The heading is bold, twice that size up to
// 16 pt, as far as it fits. Nothing is set smaller than 5.5 pt: a line too
// long at that size is cut with an ellipsis, and lines that find no room at
// that size are left out, from the bottom up; the label is then reported as
// cut. A table's cells (the contacts' dates, times, frequencies, modes and
// reports) are never cut: a table that does not go across at 5.5 pt refuses
// the run. The lines stand in the middle of the label's height; the heading
// is centred, the other lines start at the left margin. Of a line or a cell,
// only its first kLongestLabelLine characters are laid out.

#include <string>

#include "sheets/page_run.h"

namespace qsl::sheets {

// The smallest type the writer sets, in points. DejaVu Sans at 5.5 pt has
// letters about 1.05 mm high (an x-height of 0.55 em), as high as 6 pt of a
// face with a smaller x-height, and still clear from a laser or inkjet
// printer; it lets the strip's line 2 ("Confirming our two way SSB contact
// on 14.205 MHz. of", which needs about 6.1 pt on a 63.5 mm label) take a
// mode and a frequency a few characters longer before it is cut.
inline constexpr double kSmallestType = 5.5;

// Throws Failure("the font \"X\" is not installed") unless fontconfig has
// the family itself, not another put in its place.
void RequireInstalledFont(const std::string& family);

// The labels of `labels` (texts in UTF-8) as a PDF, written to `pdf` as its
// pages are made: from the start position on the first sheet in the stock's
// order, a new page whenever a sheet is full; a roll has a page per label.
// No labels give no bytes and no page. The whole run is measured before its
// first byte, and only what fits decides (no label's layout is kept), so
// that a run that cannot be drawn writes nothing: it throws Failure for the
// strip, a start position off the sheet, labels off the page or on one
// place, offsets that move a label's text off the page, a font that is not
// installed, labels too small to hold a line, or a table that does not go
// across its label (naming its contact).
PageReport DrawLabelPages(const PagePlacement& placement, const LabelSource& labels, const PdfSink& pdf);
// The same for the labels that `run` holds, the PDF whole.
std::string DrawLabelPages(const PageRun& run, PageReport& report);

// The one page of `run`: every label's outline and its number, at the offsets.
std::string DrawOutlinePage(const OutlineRun& run);

}  // namespace qsl::sheets
