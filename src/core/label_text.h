#pragma once
// A QSL label as lines of text, each with the style it is printed in, made
// once from the contact and the profile for whichever writer prints it: the
// strip's printer bytes or a page of sheet or roll labels.

#include <string>
#include <vector>

namespace qsl {

enum class LineStyle {
    Heading,  // the callsign line: double width on the strip, large and bold on a page
    Body,     // the other lines: condensed on the strip, one smaller size on a page
};

struct LabelLine {
    LineStyle style = LineStyle::Body;
    std::string text;  // code page 437 bytes, as the strip prints them
};

struct LabelText {
    std::vector<LabelLine> lines;
};

}  // namespace qsl
