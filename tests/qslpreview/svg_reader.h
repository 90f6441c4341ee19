// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the preview's SVG back with a real XML parser (expat), keeping the
// label outlines and the printed texts with their inherited font size.

#include <map>
#include <string>
#include <vector>

namespace qsl::preview::testing {

struct SvgText {
    double x = 0, y = 0, textLength = 0, fontSize = 0;
    std::string weight;
    std::u32string text;

    double Advance() const { return textLength / static_cast<double>(text.size()); }
};

struct SvgBox {
    double x = 0, y = 0, width = 0, height = 0;
    double Bottom() const { return y + height; }
    double Right() const { return x + width; }
};

// One printed line put back together: blanks where no character stands.
struct SvgLine {
    std::u32string text;
    double x = 0;        // left edge of the first character, points
    double advance = 0;  // points per character (all runs of one line alike)
    double fontSize = 0;
};

struct SvgDoc {
    SvgBox viewBox;
    double widthInches = 0, heightInches = 0;
    std::vector<SvgBox> labels;  // in document order
    std::vector<SvgText> texts;

    // Lines by printer line number (baseline 9 points below the line's top).
    std::map<int, SvgLine> Lines() const;
};

// Throws std::runtime_error with expat's message if the XML is not well formed.
SvgDoc ReadSvg(const std::string& svg);

std::u32string U32(const std::string& utf8);

}  // namespace qsl::preview::testing
