// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslpreview/strip_svg.h"

#include <algorithm>
#include <cmath>

#include "text/decimal.h"
#include "text/utf8.h"

namespace qsl::preview {

namespace {

// A number as SVG wants it: at most three decimals, no trailing zeros.
std::string Num(double value) { return ShortDecimal(value, 3); }

// Escapes XML's five special characters so that a printed & or < cannot break the document; other
// glyphs go out as UTF-8.
void AppendEscaped(std::string& out, char32_t glyph) {
    switch (glyph) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'"': out += "&quot;"; break;
        case U'\'': out += "&apos;"; break;
        default: utf8::Append(out, glyph); break;
    }
}

double PointsFromUnits(int units) { return units * kPointsPerInch / kUnitsPerInch; }

// One <text> for each run of adjacent characters of one line, width and
// weight; blanks end a run, so no element depends on how blanks render.
void AppendPrintedText(std::string& out, const PrintedPage& page) {
    const auto& chars = page.chars;
    for (std::size_t start = 0; start < chars.size();) {
        std::size_t end = start + 1;
        // Each character must start where the one before it ended. Blanks are never stored, so "AB
        // C" in pica has x 0, 12 and 36: A and B join, and C starts a new run because 36 is not
        // 24. A character struck over another after a backspace starts its own run too.
        while (end < chars.size() && chars[end].line == chars[start].line &&
               chars[end].advance == chars[start].advance && chars[end].quality == chars[start].quality &&
               chars[end].x == chars[end - 1].x + chars[end - 1].advance)
            ++end;
        const PrintedChar& first = chars[start];
        // All cells of a run have the same advance, so its length is advance times count.
        // textLength makes the viewer fit the glyphs to those cells, whichever font it finds; this
        // also stretches double width and squeezes condensed text.
        out += "<text x=\"" + Num(PointsFromUnits(first.x)) + "\" y=\"" +
               Num(first.line * kLineSpacing + kBaselineDrop) + "\" textLength=\"" +
               Num(PointsFromUnits(first.advance * static_cast<int>(end - start))) +
               "\" lengthAdjust=\"spacingAndGlyphs\" font-weight=\"" +
               (first.quality == PrintQuality::letter ? "bold" : "normal") + "\">";
        for (std::size_t i = start; i < end; ++i) AppendEscaped(out, chars[i].glyph);
        out += "</text>\n";
        start = end;
    }
}

}  // namespace

// Five lines at 1/6 inch take 5/6 inch, and half of what is left goes above them: 0.052 inch for a
// 15/16 inch label. A label lower than the five lines gives 0.
double StripLayout::DefaultFirstLineDrop(double labelHeight) { return std::max(0.0, (labelHeight - 5.0 / 6.0) / 2.0); }

int LabelsShown(const PrintedPage& page, const StripLayout& layout) {
    if (page.lastInkedLine < 0) return 1;
    // Inches from the first label's top edge to the top of the last inked line. labelPitch must be
    // above zero, since it divides this.
    const double lineTop = layout.firstLineDrop + page.lastInkedLine / 6.0;
    // Lines above the first label (a negative --top) still show that label.
    return std::max(1, static_cast<int>(std::floor(lineTop / layout.labelPitch + 1e-9)) + 1);
}

std::string RenderStripSvg(const PrintedPage& page, const StripLayout& layout) {
    const int labels = LabelsShown(page, layout);
    const double margin = kPointsPerInch / 4;
    const double paperEdge = PointsFromUnits(kLineEnd);
    // Both layout offsets are measured left of and above the origin, hence the minus signs here
    // and in firstTop.
    const double labelX = -layout.labelLeft * kPointsPerInch;
    const double labelW = layout.labelWidth * kPointsPerInch;
    const double labelH = layout.labelHeight * kPointsPerInch;
    const double firstTop = -layout.firstLineDrop * kPointsPerInch;
    const double pitch = layout.labelPitch * kPointsPerInch;

    // The bounds take in labels, paper and print, whichever reaches further. The default layout
    // runs from -18 to 594 points, 8.5 inches wide.
    const double minX = std::min(labelX, 0.0) - margin;
    const double maxX = std::max(labelX + labelW, paperEdge) + margin;
    const double minY = std::min(firstTop, 0.0) - margin;
    // With nothing printed lastInkedLine is -1, so the print's term is 0 and the label sets the
    // height.
    const double maxY =
        std::max(firstTop + (labels - 1) * pitch + labelH, (page.lastInkedLine + 1) * kLineSpacing) + margin;
    const double width = maxX - minX;
    const double height = maxY - minY;

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The size is in inches and the viewBox in points, which makes one drawing unit 1/72 inch.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width / kPointsPerInch) + "in\" height=\"" +
           Num(height / kPointsPerInch) + "in\" viewBox=\"" + Num(minX) + " " + Num(minY) + " " + Num(width) + " " +
           Num(height) + "\">\n";
    out += "<title>QSL label print preview</title>\n";
    // SVG paints in document order, so platen, paper, labels and text must be written in this
    // sequence.
    out += "<rect class=\"platen\" x=\"" + Num(minX) + "\" y=\"" + Num(minY) + "\" width=\"" + Num(width) +
           "\" height=\"" + Num(height) + "\" fill=\"#d8d8d8\"/>\n";
    const double paperLeft = minX + margin / 2;
    out += "<rect class=\"paper\" x=\"" + Num(paperLeft) + "\" y=\"" + Num(minY) + "\" width=\"" +
           Num(paperEdge - paperLeft) + "\" height=\"" + Num(height) + "\" fill=\"#ffffff\"/>\n";
    for (int k = 0; k < labels; ++k) {
        out += "<rect class=\"label\" x=\"" + Num(labelX) + "\" y=\"" + Num(firstTop + k * pitch) + "\" width=\"" +
               Num(labelW) + "\" height=\"" + Num(labelH) +
               "\" rx=\"4.5\" fill=\"#fffbea\" stroke=\"#8a8a8a\" stroke-width=\"0.75\"/>\n";
    }
    out +=
        "<g class=\"print\" font-family=\"'DejaVu Sans Mono', 'Liberation Mono', "
        "'Courier New', monospace\" font-size=\"" +
        Num(kFontSize) + "\" fill=\"#111111\">\n";
    AppendPrintedText(out, page);
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace qsl::preview
