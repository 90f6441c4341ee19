// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A QSL label as lines of text, each with the style it is printed in, made
// once from the contact and the profile for whichever writer prints it: the
// strip's printer bytes or a page of sheet or roll labels.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "station/contact_batch.h"
#include "station/station_profile.h"

namespace qsl {

enum class LineStyle {
    Heading,  // the callsign line: double width on the strip, large and bold on a page
    Body,     // the other lines: condensed on the strip, one smaller size on a page
};

struct LabelLine {
    LineStyle style = LineStyle::Body;
    std::string text;  // code page 437 bytes, as the strip prints them
    // Where each piece that the line was made of ends in `text`: the phrases
    // and the contact's values. The strip's printer takes each piece as an
    // item of its own, and its width rule looks at one item at a time. Empty
    // for a line that is one piece.
    std::vector<std::size_t> pieceEnds{};

    // Adds `piece` at the end of the line.
    void Append(std::string_view piece);
    // The pieces, in order; a line of one piece gives its text.
    std::vector<std::string_view> Pieces() const;
};

struct LabelText {
    std::vector<LabelLine> lines;
};

// The five lines of a contact's label, with the profile's phrases and
// station values:
//   the heading "* *  CALLSIGN  * *";
//   confirm phrase, mode, contact-on phrase, frequency, MHz-of phrase;
//   date, at phrase, time, report phrase, report;
//   "Rig - ", rig, " ", antenna;
//   closing phrase, first name, ", ", own call.
// The strip closes the label with a sixth line that holds no text.
LabelText ComposeLabel(const ContactRecord& contact, const StationProfile& profile);

}  // namespace qsl
