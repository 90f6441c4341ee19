// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/stock.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "text/decimal.h"

namespace qsl::sheets {

namespace {

// A sheet stock with a single layout.
Stock SheetOf(std::string brand, std::string part, std::string description, std::string paper, double pageWidth,
              double pageHeight, Box label, double cornerRadius, double margin, LabelLayout layout) {
    // The strings are taken by value and moved on, so a caller can pass temporaries or give up its
    // own copies. Only the width and height of `label` are used; where labels lie on the page
    // comes from `layout` alone.
    Stock stock;
    stock.brand = std::move(brand);
    stock.part = std::move(part);
    stock.description = std::move(description);
    stock.kind = StockKind::Sheet;
    stock.paper = std::move(paper);
    stock.pageWidth = pageWidth;
    stock.pageHeight = pageHeight;
    stock.labelWidth = label.width;
    stock.labelHeight = label.height;
    stock.cornerRadius = cornerRadius;
    stock.margin = margin;
    stock.layouts = {layout};
    // StockCatalogue::Find quotes this when it refuses a stock, so the user can tell where the
    // definition came from.
    stock.origin = "built in";
    return stock;
}

// Fixes the paper to A4 and leaves the margin to the caller, since labels that run to the sheet's
// edge need a wider one. Lengths arrive already in points, so callers wrap their figures in Mm().
Stock A4Sheet(std::string brand, std::string part, std::string description, double width, double height, double radius,
              double margin, LabelLayout layout) {
    return SheetOf(std::move(brand), std::move(part), std::move(description), "A4", Mm(210), Mm(297),
                   {0, 0, width, height}, radius, margin, layout);
}

// Fixes the brand, the paper and a 2 mm text margin. Sizes come in through In(), while the margin
// is still given in millimetres; both end up in points.
Stock LetterSheet(std::string part, std::string description, double width, double height, double radius,
                  LabelLayout layout) {
    return SheetOf("Avery", std::move(part), std::move(description), "US Letter", In(8.5), In(11),
                   {0, 0, width, height}, radius, Mm(2), layout);
}

// A roll of die-cut labels, drawn across the label's length: a page as wide
// as the label is long. The printer's driver turns the page to the roll.
Stock Roll(std::string brand, std::string part, std::string description, double length, double width, double radius) {
    // The page is given the label's own size, and the layout is one label at the corner with no
    // step, so LabelBox covers the whole page and LabelsPerPage gives 1 without a special case.
    // The empty paper name makes MediaName work from the size.
    Stock stock = SheetOf(std::move(brand), std::move(part), std::move(description), "", length, width,
                          {0, 0, length, width}, radius, Mm(2), {1, 1, 0, 0, 0, 0});
    // SheetOf has set Sheet, so the kind must be changed after the call.
    stock.kind = StockKind::Roll;
    return stock;
}

// Each layout is columns, rows, first corner and pitch. The figures can be checked by the border
// they leave: 5160 ends at 0.1875 + 2 x 2.75 + 2.625 = 8.3125 in, which leaves the same 0.1875 in
// on the right of an 8.5 in page as on the left.
std::vector<Stock> MakeBuiltInStocks() {
    // Avery's A4 address labels: 63.5 mm wide on a 66.04 mm pitch, centred
    // on the sheet; Zweckform's run from edge to edge, so their text keeps
    // clear of the printer's unprintable border.
    const LabelLayout l7160{3, 7, Mm(7.21), Mm(15.15), Mm(66.04), Mm(38.1)};
    const LabelLayout l7161{3, 6, Mm(7.21), Mm(8.7), Mm(66.04), Mm(46.6)};
    const LabelLayout l7163{2, 7, Mm(4.65), Mm(15.15), Mm(101.6), Mm(38.1)};
    // The pitch equals the label's size here, 3 x 70 mm filling the 210 mm exactly, so neighbours
    // touch. That is why the placement check must allow contact.
    const LabelLayout z3474{3, 8, 0, Mm(0.5), Mm(70), Mm(37)};
    const LabelLayout z3475{3, 8, 0, Mm(4.5), Mm(70), Mm(36)};
    const LabelLayout a5160{3, 10, In(0.1875), In(0.5), In(2.75), In(1)};
    const LabelLayout a5161{2, 10, In(0.15625), In(0.5), In(4.1875), In(1)};
    const LabelLayout a5163{2, 5, In(0.15625), In(0.5), In(4.1875), In(2)};
    return {
        A4Sheet("Avery", "L7160", "Address labels, 21 a sheet", Mm(63.5), Mm(38.1), Mm(1.8), Mm(2), l7160),
        A4Sheet("Avery", "L7161", "Address labels, 18 a sheet", Mm(63.5), Mm(46.6), Mm(1.8), Mm(2), l7161),
        A4Sheet("Avery", "L7163", "Address labels, 14 a sheet", Mm(99.1), Mm(38.1), Mm(1.8), Mm(2), l7163),
        LetterSheet("5160", "Address labels, 30 a sheet", In(2.625), In(1), In(0.0625), a5160),
        LetterSheet("5161", "Address labels, 20 a sheet", In(4), In(1), In(0.0625), a5161),
        LetterSheet("5163", "Shipping labels, 10 a sheet", In(4), In(2), In(0.125), a5163),
        A4Sheet("Zweckform", "3474", "Address labels, 24 a sheet", Mm(70), Mm(37), 0, Mm(5), z3474),
        A4Sheet("Zweckform", "3475", "Address labels, 24 a sheet", Mm(70), Mm(36), 0, Mm(5), z3475),
        Roll("Brother", "DK-11201", "Standard address labels, 29 x 90 mm", Mm(90), Mm(29), Mm(1.5)),
        Roll("Brother", "DK-11209", "Small address labels, 29 x 62 mm", Mm(62), Mm(29), Mm(1.5)),
    };
}

// A label may touch the page's edge or its neighbour, and overhang either by
// less than this: the rounding of a maker's figures in a template (3 labels
// of 199 pt across A4's 595.3 pt). Text keeps 1.5 mm or more inside a
// label's edge, so it stays on the page and clear of the neighbour's.
constexpr double kPlacementSlack = Mm(1);
// What a label's text may overhang the page by: nothing, less the rounding
// of the sums.
constexpr double kTextSlack = 0.01;

// Tests all four edges, each allowed to pass the page's by `slack` points. The slack is the
// caller's choice: a generous one for label outlines, almost none for text.
bool OnPage(const Stock& stock, const Box& box, double slack) {
    return box.x >= -slack && box.y >= -slack && box.x + box.width <= stock.pageWidth + slack &&
           box.y + box.height <= stock.pageHeight + slack;
}

// A length in millimetres as a message gives it: "0.5", "-12", "50".
std::string Millimetres(double value) { return ShortDecimal(value, 2); }

// Kind, sizes and layouts stay at their defaults: a Strip with no page and no grid. The loops over
// label positions therefore have nothing to check for it, and with no brand its full name is just
// "strip".
Stock MakeStrip() {
    Stock strip;
    strip.part = "strip";
    strip.description = "the label strip of an ESC/P dot-matrix printer";
    strip.origin = "built in";
    return strip;
}

}  // namespace

// Without a brand the blank is left out too, so messages and listings show no leading space.
std::string StockName(const Stock& stock) {
    if (stock.brand.empty()) return stock.part;
    return stock.brand + " " + stock.part;
}

// A separator is only remembered when met and written when the next ordinary character follows.
// Runs thus shrink to one '-', and separators at either end vanish: " Avery_ L7160 " gives
// "avery-l7160". Only ASCII letters are lowered, whatever the locale; other bytes pass unchanged.
std::string StockKey(std::string_view name) {
    std::string key;
    bool separator = false;
    for (const char c : name) {
        if (c == ' ' || c == '\t' || c == '-' || c == '_') {
            separator = true;
            continue;
        }
        // An empty key means the separators came before the first character, so no '-' is written.
        if (separator && !key.empty()) key += '-';
        separator = false;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

int LabelsPerPage(const Stock& stock) {
    // The strip has no pages, and callers that loop from 1 to this count rely on 0 to skip it.
    if (stock.kind == StockKind::Strip) return 0;
    int count = 0;
    for (const LabelLayout& layout : stock.layouts) count += layout.nx * layout.ny;
    return count;
}

// Walks the layouts, taking each one's count off the index until the position falls inside one.
// Position 5 of L7160 is index 4, so column 1 and row 1: its corner is at 7.21 + 66.04 = 73.25 mm
// across and 15.15 + 38.1 = 53.25 mm down. Positions start at 1; a lower one would give a negative
// index.
Box LabelBox(const Stock& stock, int position) {
    int index = position - 1;
    for (const LabelLayout& layout : stock.layouts) {
        const int count = layout.nx * layout.ny;
        if (index < count) {
            const int column = index % layout.nx;
            const int row = index / layout.nx;
            return {layout.x0 + column * layout.dx, layout.y0 + row * layout.dy, stock.labelWidth, stock.labelHeight};
        }
        index -= count;
    }
    // Reached when the position is past the last label or the stock has no layouts: a label-sized
    // box in the page's corner, not an error.
    return {0, 0, stock.labelWidth, stock.labelHeight};
}

// Changes `roll` in place, and a second call turns it back. The grid's counts and steps are not
// swapped, which only suits a layout of one label. The `textTurned` flag is not touched here
// either.
void TurnPage(Stock& roll) {
    std::swap(roll.pageWidth, roll.pageHeight);
    std::swap(roll.labelWidth, roll.labelHeight);
    for (LabelLayout& layout : roll.layouts) std::swap(layout.x0, layout.y0);
}

// Works in two passes: first each label against the page, which also collects the boxes, then
// pairs of labels against each other. The first problem found is returned. A stock with no labels
// has none.
std::string PlacementProblem(const Stock& stock) {
    const int labels = LabelsPerPage(stock);
    std::vector<Box> boxes;
    boxes.reserve(static_cast<std::size_t>(labels));
    for (int position = 1; position <= labels; ++position) {
        boxes.push_back(LabelBox(stock, position));
        if (!OnPage(stock, boxes.back(), kPlacementSlack))
            return "label " + std::to_string(position) + " lies off the page";
    }
    // Swept from left to right: only labels that start before one ends can
    // lie on it.
    std::vector<std::size_t> byLeft(boxes.size());
    // Indices are sorted rather than the boxes, because a box's index plus 1 is the label number
    // the message needs.
    std::iota(byLeft.begin(), byLeft.end(), std::size_t{0});
    std::sort(byLeft.begin(), byLeft.end(), [&](std::size_t a, std::size_t b) { return boxes[a].x < boxes[b].x; });
    for (std::size_t at = 0; at < byLeft.size(); ++at) {
        const Box& one = boxes[byLeft[at]];
        for (std::size_t next = at + 1; next < byLeft.size(); ++next) {
            const Box& other = boxes[byLeft[next]];
            // Labels further on in the order start at least as far right, so none of them can
            // overlap this one either. Without the sort this break would miss overlaps.
            if (other.x >= one.x + one.width - kPlacementSlack) break;
            // The columns already overlap at this point; what is measured is the shared height,
            // negative when one label lies wholly below the other. Touching rows share 0 and pass.
            if (std::min(one.y + one.height, other.y + other.height) - std::max(one.y, other.y) > kPlacementSlack) {
                // Labels of one column have equal left edges and may be sorted in any order, so
                // the pair is put in order to name the lower number first.
                const auto [first, second] = std::minmax(byLeft[at], byLeft[next]);
                return "labels " + std::to_string(first + 1) + " and " + std::to_string(second + 1) +
                       " lie on one place";
            }
        }
    }
    return {};
}

// Shifts the text area of each label and reports the first that leaves the page. On L7160 an
// offset of 50 mm down puts the text of the sixth row's end at 291.75 mm, still within 297, but
// the seventh row's at 329.85 mm, so label 19 is named.
std::string OffsetProblem(const Stock& stock, double offsetXMm, double offsetYMm) {
    for (int position = 1; position <= LabelsPerPage(stock); ++position) {
        Box text = LabelBox(stock, position);
        // The margin is taken off both sides, so it is also the room an offset has: the 3474,
        // whose labels start at the left edge with a 5 mm margin, can move 5 mm left but not 6.
        text = {text.x + stock.margin + Mm(offsetXMm), text.y + stock.margin + Mm(offsetYMm),
                text.width - 2 * stock.margin, text.height - 2 * stock.margin};
        if (!OnPage(stock, text, kTextSlack))
            return "offset " + Millimetres(offsetXMm) + ", " + Millimetres(offsetYMm) + " mm puts label " +
                   std::to_string(position) + " off the page of " + StockName(stock);
    }
    return {};
}

// A sheet is looked up by its paper name alone, without comparing its size. A sheet of another
// paper, and every roll, falls through to a name made from the page's size.
std::string MediaName(const Stock& stock) {
    if (stock.kind == StockKind::Strip) return {};
    struct Known {
        const char* paper;
        const char* media;
    };
    static constexpr Known kKnown[] = {{"A4", "iso_a4_210x297mm"},
                                       {"A5", "iso_a5_148x210mm"},
                                       {"A3", "iso_a3_297x420mm"},
                                       {"US Letter", "na_letter_8.5x11in"},
                                       {"US Legal", "na_legal_8.5x14in"}};
    if (stock.kind == StockKind::Sheet)
        for (const Known& known : kKnown)
            if (stock.paper == known.paper) return known.media;
    // Taking the smaller side first gives the same name before and after TurnPage: a 90 x 29 mm
    // roll page is "custom_29x90mm_29x90mm" either way.
    const std::string narrow = Millimetres(std::min(stock.pageWidth, stock.pageHeight) / kPointsPerMm);
    const std::string length = Millimetres(std::max(stock.pageWidth, stock.pageHeight) / kPointsPerMm);
    const std::string size = narrow + "x" + length + "mm";
    return "custom_" + size + "_" + size;
}

// Built on the first call and kept until the program ends, so the reference can be held.
const Stock& StripStock() {
    static const Stock strip = MakeStrip();
    return strip;
}

// The span looks into a static vector that is not changed after it is built, so it stays valid, as
// do pointers to its stocks.
std::span<const Stock> BuiltInStocks() {
    static const std::vector<Stock> stocks = MakeBuiltInStocks();
    return stocks;
}

// The strip is compared first because it is not among BuiltInStocks. The others match on brand and
// part together, so "L7160" alone finds nothing. The result is null for an unknown name; otherwise
// it points to static storage and must not be freed.
const Stock* FindBuiltInStock(std::string_view name) {
    const std::string key = StockKey(name);
    if (key == StockKey(StripStock().part)) return &StripStock();
    const std::span<const Stock> stocks = BuiltInStocks();
    const auto found = std::find_if(stocks.begin(), stocks.end(),
                                    [&](const Stock& stock) { return StockKey(StockName(stock)) == key; });
    return found == stocks.end() ? nullptr : &*found;
}

}  // namespace qsl::sheets
