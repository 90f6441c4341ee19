// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picture files made by the tests: a header of the picture kind with
// segment and offset 0, and the cells, a character byte and an attribute
// byte each.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "text/picture_file.h"

namespace qsl::test {

// A header that announces `length` bytes of screen data, then `cells` as
// they are (which may hold more or fewer bytes than it announces).
inline std::string PictureFile(std::size_t length, std::string_view cells) {
    const ImageHeaderBytes header = HeaderBytes({.segment = 0, .length = static_cast<std::uint16_t>(length)});
    std::string bytes(header.begin(), header.end());
    bytes.append(cells);
    return bytes;
}

// A picture of `count` cells (2000 for a whole screen), cell k (from 0)
// drawn as draw(k): a pair of its character and its attribute.
template <typename Draw>
std::string PictureOf(int count, Draw draw) {
    std::string cells;
    for (int cell = 0; cell < count; ++cell) {
        const std::pair<char, std::uint8_t> drawn = draw(cell);
        cells.push_back(drawn.first);
        cells.push_back(static_cast<char>(drawn.second));
    }
    return PictureFile(cells.size(), cells);
}

}  // namespace qsl::test
