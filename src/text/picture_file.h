// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Screen picture files: a 7-byte header, then the cells of the 80 x 25 text
// screen from (1, 1) on, a character byte and an attribute byte each. The
// header holds the file's kind, the segment and offset of the screen memory
// it was saved from, and the number of data bytes that follow, each number
// little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "text/screen_size.h"

namespace qsl {

inline constexpr std::size_t kImageHeaderSize = 7;
inline constexpr std::size_t kImageScreenBytes = 2 * kRows * kColumns;               // 4000
inline constexpr std::size_t kImageFileSize = kImageHeaderSize + kImageScreenBytes;  // 4007
inline constexpr std::uint8_t kImageKind = 0xFD;
// The segment of the colour text screen's memory.
inline constexpr std::uint16_t kColourTextSegment = 0xB800;

// The fields of a header; by default those of a whole-screen picture saved
// from the colour text screen.
struct ImageHeader {
    std::uint8_t kind = kImageKind;
    std::uint16_t segment = kColourTextSegment;
    std::uint16_t offset = 0;
    std::uint16_t length = kImageScreenBytes;
    friend constexpr bool operator==(const ImageHeader&, const ImageHeader&) = default;
};

using ImageHeaderBytes = std::array<std::uint8_t, kImageHeaderSize>;

constexpr ImageHeaderBytes HeaderBytes(const ImageHeader& header) {
    const auto low = [](unsigned value) { return static_cast<std::uint8_t>(value & 0xFF); };
    const auto high = [](unsigned value) { return static_cast<std::uint8_t>(value >> 8); };
    return {header.kind,         low(header.segment), high(header.segment), low(header.offset),
            high(header.offset), low(header.length),  high(header.length)};
}

constexpr ImageHeader ReadImageHeader(std::span<const std::uint8_t, kImageHeaderSize> bytes) {
    const auto word = [&bytes](std::size_t at) {
        return static_cast<std::uint16_t>(bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8);
    };
    return {bytes[0], word(1), word(3), word(5)};
}

}  // namespace qsl
