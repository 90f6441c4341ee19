// SPDX-License-Identifier: GPL-3.0-or-later
#include "label_run/label_text.h"

#include <algorithm>

namespace qsl {

void LabelLine::Append(std::string_view piece) {
    text += piece;
    pieceEnds.push_back(text.size());
}

std::vector<std::string_view> LabelLine::Pieces() const {
    const std::string_view whole = text;
    if (pieceEnds.empty()) return {whole};
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (const std::size_t end : pieceEnds) {
        const std::size_t stop = std::clamp(end, start, whole.size());
        pieces.push_back(whole.substr(start, stop - start));
        start = stop;
    }
    // Whatever was added to the text without Append is a piece of its own.
    if (start < whole.size()) pieces.push_back(whole.substr(start));
    return pieces;
}

}  // namespace qsl
