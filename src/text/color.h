// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sixteen colours of the PC text screen, by the numbers SetColor takes:
// 0 to 15 as a foreground, 0 to 7 as a background, and a foreground plus
// kBlink for the same colour blinking; and the attribute byte of a cell that
// holds them.

#include <array>
#include <cstdint>
#include <string_view>

namespace qsl {

enum Color : int {
    kBlack,
    kBlue,
    kGreen,
    kCyan,
    kRed,
    kMagenta,
    kBrown,
    kLightGrey,  // the colour of plain text
    kDarkGrey,
    kLightBlue,
    kLightGreen,
    kLightCyan,
    kLightRed,
    kLightMagenta,
    kYellow,
    kWhite,
};

// The colours' names, by number, as people read and write them.
inline constexpr std::array<std::string_view, 16> kColorNames = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};

inline constexpr int kBlink = 16;

// `color` as a blinking foreground.
constexpr int Blinking(int color) { return color + kBlink; }

// The bits of an attribute byte: 0-3 the foreground, 4-6 the background,
// 7 blink.
inline constexpr std::uint8_t kForegroundBits = 0x0F;
inline constexpr std::uint8_t kBackgroundBits = 0x70;
inline constexpr std::uint8_t kBlinkBit = 0x80;

// The attribute byte of a cell in that foreground (blinking or not) on that
// background.
constexpr std::uint8_t Attribute(int foreground, int background) {
    return static_cast<std::uint8_t>((foreground >= kBlink ? kBlinkBit : 0) | ((background & 0x07) << 4) |
                                     (foreground & kForegroundBits));
}

constexpr int ForegroundOf(std::uint8_t attribute) { return attribute & kForegroundBits; }
constexpr int BackgroundOf(std::uint8_t attribute) { return (attribute & kBackgroundBits) >> 4; }
constexpr bool Blinks(std::uint8_t attribute) { return (attribute & kBlinkBit) != 0; }

// The attribute of plain text, and of the screen at start-up.
inline constexpr std::uint8_t kPlainAttribute = Attribute(kLightGrey, kBlack);

}  // namespace qsl
