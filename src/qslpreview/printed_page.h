// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an ESC/P printer puts on the paper for a byte stream: every printed
// character at its place, and what the stream held that is not drawn.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qsl::preview {

// Horizontal places are in 1/120 inch: 10 characters an inch is 12 units a
// character, condensed (17.14 an inch) 7, and double width twice either.
constexpr int kUnitsPerInch = 120;
constexpr int kPicaAdvance = 12;
constexpr int kCondensedAdvance = 7;
// The paper ends 8 inches from the first print column.
constexpr int kLineEnd = 8 * kUnitsPerInch;

enum class PrintQuality { draft, letter };

struct PrintedChar {
    int line = 0;     // printer line, 0 the first; each line feed is 1/6 inch
    int x = 0;        // left edge, in 1/120 inch from the first print column
    int advance = 0;  // width of the character cell, 1/120 inch
    char32_t glyph = 0;
    PrintQuality quality = PrintQuality::draft;
};

struct PrintedPage {
    std::vector<PrintedChar> chars;  // in the order the head printed them
    int lastInkedLine = -1;          // -1: nothing printed at all
    // ESC sequences skipped without drawing, by name ("ESC E"): those whose
    // length the ESC/P reference gives, and codes it does not have.
    std::map<std::string, int> skippedEscapes;
    std::map<std::string, int> unknownEscapes;
    // Control bytes that move nothing here (NUL, HT, FF, ...), by name.
    std::map<std::string, int> ignoredControls;
    std::size_t clippedChars = 0;  // past the paper's right edge
    std::size_t droppedChars = 0;  // below the last line drawn
    std::string truncatedEscape;   // the sequence the stream ended inside
    // The lines that begin in double width (SO before the line's first
    // character): the callsign line that begins each of qslprint's labels.
    std::vector<int> headingLines;
};

// Interprets the stream as an ESC/P printer would, from power-on state
// (pica, draft). Lines from `maxLines` on are counted, not kept.
PrintedPage ReadPrinterStream(std::string_view bytes, int maxLines);

}  // namespace qsl::preview
