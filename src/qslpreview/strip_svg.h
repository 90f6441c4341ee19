// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture: a strip of labels with the printed lines over it, at true size.

#include <string>

#include "qslpreview/printed_page.h"

namespace qsl::preview {

// Sizes in inches. The SVG itself is drawn in points (1/72 inch) with the
// origin at the first print column, on the top of the first printed line.
struct StripLayout {
    double labelWidth = 3.5;
    double labelHeight = 15.0 / 16.0;
    double labelPitch = 1.0;  // from one label's top edge to the next one's
    // Label's left edge, left of the first print column: at it by default,
    // where the 35 pica columns of the alignment grid cover the label's width.
    double labelLeft = 0;
    // First label's top edge above the first printed line; by default the
    // five rows of the alignment grid sit in the middle of a label.
    double firstLineDrop = DefaultFirstLineDrop(15.0 / 16.0);

    static double DefaultFirstLineDrop(double labelHeight);
};

constexpr double kPointsPerInch = 72.0;
constexpr double kLineSpacing = kPointsPerInch / 6.0;  // points
constexpr double kFontSize = 12.0;                     // a pica character's height, points
constexpr double kBaselineDrop = 9.0;                  // baseline below the line's top, points

// How many label outlines the picture shows: enough for every printed line.
int LabelsShown(const PrintedPage& page, const StripLayout& layout);

// The whole SVG document.
std::string RenderStripSvg(const PrintedPage& page, const StripLayout& layout);

}  // namespace qsl::preview
