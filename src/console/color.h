#pragma once
// The sixteen colours of the PC text screen, by the numbers SetColor takes:
// 0 to 15 as a foreground, 0 to 7 as a background, and a foreground plus
// kBlink for the same colour blinking.

#include <cstdint>

namespace qsl {

enum Color : int {
    kBlack,
    kBlue,
    kGreen,
    kCyan,
    kRed,
    kMagenta,
    kBrown,
    kWhite,  // the light grey of plain text
    kGray,
    kLightBlue,
    kLightGreen,
    kLightCyan,
    kLightRed,
    kLightMagenta,
    kYellow,
    kBrightWhite,
};

inline constexpr int kBlink = 16;

// `color` as a blinking foreground.
constexpr int Blinking(int color) { return color + kBlink; }

// The attribute byte of a cell in that foreground (blinking or not) on that
// background: bits 0-3 foreground, 4-6 background, 7 blink.
constexpr std::uint8_t Attribute(int foreground, int background) {
    return static_cast<std::uint8_t>((foreground >= kBlink ? 0x80 : 0) | ((background & 0x07) << 4) |
                                     (foreground & 0x0F));
}

}  // namespace qsl
