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
    // The text runs up the label, a quarter turned: a roll's label on a page
    // as the tape feeds, narrow side across (the station's `roll = portrait`).
    bool textTurned = false;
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

// A roll's page turned a quarter: its width and height, and its label's,
// change places (a roll's one label stays in the page's corner).
void TurnPage(Stock& roll);

// Why the labels of `stock` cannot be printed where its layouts put them:
// "label 7 lies off the page", "labels 1 and 4 lie on one place"; empty when
// every label lies whole on the page, apart from every other.
std::string PlacementProblem(const Stock& stock);

// Why the offsets (mm right and down) cannot be used on `stock`: the part of
// a label that text is set in (the label less its margin) would go off the
// page, "offset 0, 50 mm puts label 19 off the page of Avery L7160"; empty
// when every label's text stays on the page.
std::string OffsetProblem(const Stock& stock, double offsetXMm, double offsetYMm);

// The paper of `stock` as a print job names it, a PWG media name: a known
// paper by its own ("iso_a4_210x297mm", "na_letter_8.5x11in"), any other
// page, and a roll's label, by its size ("custom_29x90mm_29x90mm", the
// narrow side first, as the paper feeds). Empty for the strip.
std::string MediaName(const Stock& stock);

// The strip of today's dot-matrix printer, the default stock of a station.
const Stock& StripStock();

// The stocks qslprint knows without any template file, from their makers'
// published dimensions.
std::span<const Stock> BuiltInStocks();

// The strip or the built-in stock of that name (as StockKey compares them).
const Stock* FindBuiltInStock(std::string_view name);

}  // namespace qsl::sheets
