// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sheet of labels as its maker publishes it, to find which label a word
// of a PDF lies on (poppler's boxes are in points from the page's top-left).

#include "support/pdf_text.h"

namespace qsl::test {

struct SheetGrid {
    int nx, ny;
    double x0, y0, dx, dy;  // millimetres
    double width, height;   // of one label, millimetres

    static constexpr double kPointsPerMm = 72.0 / 25.4;

    struct Rect {
        double x, y, width, height;  // points
    };
    // Label `position` (1-based, across each row, then down).
    Rect Label(int position) const {
        const int column = (position - 1) % nx, row = (position - 1) / nx;
        return {(x0 + column * dx) * kPointsPerMm, (y0 + row * dy) * kPointsPerMm, width * kPointsPerMm,
                height * kPointsPerMm};
    }
    // The position of the label that holds `word` whole, 0 for none.
    int PositionOf(const PdfWord& word) const {
        for (int position = 1; position <= nx * ny; ++position) {
            const Rect label = Label(position);
            if (word.xMin >= label.x && word.xMax <= label.x + label.width && word.yMin >= label.y &&
                word.yMax <= label.y + label.height)
                return position;
        }
        return 0;
    }
};

// Avery L7160: 21 labels of 63.5 x 38.1 mm on A4, 3 across and 7 down.
inline constexpr SheetGrid kAveryL7160{3, 7, 7.21, 15.15, 66.04, 38.1, 63.5, 38.1};

}  // namespace qsl::test
