// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Renders an SVG in headless Chromium and reads the screenshot back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qsl::preview::testing {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel

    // The darkest of the pixel's three channels.
    int Darkness(int x, int y) const;
};

// The SVG drawn at its own size (`scale` device pixels to a CSS pixel), the
// screenshot cropped to it. Empty, with `whyNot` set, if Chromium cannot
// start or draws nothing here.
std::optional<Picture> ShootSvg(const std::string& svg, double widthInches, double heightInches, double scale,
                                std::string& whyNot);

bool WritePng(const Picture& picture, const std::string& path);
// The PNG file `path`; nothing when it is not one.
std::optional<Picture> ReadPng(const std::string& path);

}  // namespace qsl::preview::testing
