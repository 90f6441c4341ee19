// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run of page labels is made of: the stock, where on the first sheet
// it starts, the printer's offsets, the font and the labels; and what the
// drawing reports back.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/stock.h"

namespace qsl::sheets {

inline constexpr const char* kDefaultFont = "DejaVu Sans";

// The most characters of one line or table cell that are laid out: far more
// than the widest label holds at the smallest size, so that what is left
// out would have been cut in any case, and few enough that a field of any
// length costs the run no more than this.
inline constexpr std::size_t kLongestLabelLine = 400;

// The contacts of one station as a small table: a row a contact, a cell a
// column. `columns` are the titles ("Date", "UTC", "MHz", "Mode", "RST").
struct ContactTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

// One line of a label on a page, in UTF-8.
struct PageLine {
    bool heading = false;  // the callsign line: large and bold; the others at one smaller size
    std::string text;
};

// One label's content: its lines, and for a station's grouped contacts a
// table below them and closing lines under the table. A table with more rows
// than a label holds goes on over as many labels as it takes, each with the
// same lines above and below it. Every text is UTF-8.
struct PageLabel {
    std::vector<PageLine> lines;
    ContactTable table{};
    std::vector<PageLine> closing{};
};

// Where a run's labels go and in what: the stock, the first label used on
// the first sheet, the printer's offsets and the font.
struct PagePlacement {
    Stock stock;
    int startPosition = 1;  // the first label used on the first sheet, 1 to LabelsPerPage
    double offsetXMm = 0;   // everything moves this far right ...
    double offsetYMm = 0;   // ... and this far down (negative: left, up)
    std::string font = kDefaultFont;
};

// A run that holds its labels.
struct PageRun : PagePlacement {
    std::vector<PageLabel> labels;
};

// The labels of a run made one at a time, as the drawing comes to them, so
// that a run of any length holds one label at a time: `make(index, label)`
// puts label `index` (0 to count - 1) into `label`, which it may find
// holding another. The drawing asks for each label more than once (it
// measures the run before it draws it), and gets the same label each time.
// The source and the sink below run inside the page library, which no
// exception leaves: neither throws.
struct LabelSource {
    std::size_t count = 0;
    std::function<void(std::size_t index, PageLabel& label)> make;
};

// The labels of `labels`, which must outlast the source.
inline LabelSource SourceOf(const std::vector<PageLabel>& labels) {
    return {labels.size(), [&labels](std::size_t index, PageLabel& label) { label = labels[index]; }};
}

// Where a PDF's bytes go as the pages are made, in pieces in file order:
// false when it could not take them, which stops the drawing.
using PdfSink = std::function<bool(std::string_view bytes)>;

struct PageReport {
    int pages = 0;
    int labelsUsed = 0;    // label positions filled (a table over two labels fills two)
    int nextPosition = 1;  // the first free position after the run, 1 when its sheet is full
    // The labels (indexes into the run's labels) with a line cut short or left
    // out, because it would not fit at the smallest size the writer uses.
    std::vector<std::size_t> cut;
};

// One page that shows every label of the stock as its outline and number, at
// the offsets in force: held against a sheet of labels to the light, it shows
// how far the printer is off.
struct OutlineRun {
    Stock stock;
    double offsetXMm = 0;
    double offsetYMm = 0;
    std::string font = kDefaultFont;
};

// Where gLabels template files are looked for. A stock of the user's own
// comes before a built-in stock of the same name, a system one after both.
struct TemplateDirectories {
    std::vector<std::string> user;
    std::vector<std::string> system;
    // Why the user's own templates are not looked at ("HOME is not set"),
    // for the messages; empty when `user` names where they are.
    std::string userNotLookedAt;
};

}  // namespace qsl::sheets
