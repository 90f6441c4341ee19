// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Label stock: what the labels come on. The strip of the dot-matrix printer,
// a sheet of adhesive labels for a laser or inkjet printer (Avery L7160 and
// the like), or a roll of single labels for a thermal label printer. A sheet
// is described as gLabels describes it: the page, one label's size and
// corners, and one or more layouts that each place a grid of labels.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qsl::sheets {

// Every length of a stock is in PostScript points (1/72 in), the unit of a
// PDF page.
inline constexpr double kPointsPerInch = 72.0;
inline constexpr double kPointsPerMm = kPointsPerInch / 25.4;
constexpr double Mm(double mm) { return mm * kPointsPerMm; }
constexpr double In(double inches) { return inches * kPointsPerInch; }

enum class StockKind {
    Strip,  // the ESC/P label strip: printer bytes, no page
    Sheet,  // a page of labels in the printer's paper size
    Roll,   // single labels, one page each at the label's own size
};

// A grid of nx by ny labels whose first label's top-left corner is at (x0,
// y0) from the page's top-left corner, the next across dx further right, the
// next down dy further down.
struct LabelLayout {
    int nx = 1;
    int ny = 1;
    double x0 = 0, y0 = 0;
    double dx = 0, dy = 0;
};

struct Stock {
    std::string brand;  // "Avery"; empty for the strip
    std::string part;   // "L7160"; "strip" for the strip
    std::string description;
    StockKind kind = StockKind::Strip;
    std::string paper;  // the paper's name ("A4", "US Letter"); empty for a roll or an odd size
    double pageWidth = 0, pageHeight = 0;
    double labelWidth = 0, labelHeight = 0;
    double cornerRadius = 0;
    double margin = 0;                 // kept clear of text inside the label's edge
    std::vector<LabelLayout> layouts;  // in the order the labels are used
    std::string origin;                // "built in", or the template file and line it came from
};

// A rectangle on the page, its top-left corner (x, y) from the page's.
struct Box {
    double x = 0, y = 0;
    double width = 0, height = 0;
};

// The stock's name as a person writes it: "Avery L7160", "strip".
std::string StockName(const Stock& stock);

// The form in which two names of one stock are equal: lower case, with each
// run of blanks, '-' and '_' as one '-' ("Avery L7160" and "avery-l7160"
// both give "avery-l7160").
std::string StockKey(std::string_view name);

// Labels on one page: the sum of the layouts for a sheet, 1 for a roll, 0
// for the strip.
int LabelsPerPage(const Stock& stock);

// Where label `position` (1 to LabelsPerPage) lies on its page: the layouts in
// order, each across its rows from the top row down. A roll's label fills
// its page.
Box LabelBox(const Stock& stock, int position);

// The strip of today's dot-matrix printer, the default stock of a station.
const Stock& StripStock();

// The stocks qslprint knows without any template file, from their makers'
// published dimensions.
std::span<const Stock> BuiltInStocks();

// The strip or the built-in stock of that name (as StockKey compares them).
const Stock* FindBuiltInStock(std::string_view name);

}  // namespace qsl::sheets
