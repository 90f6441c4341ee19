// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser_shot.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qsl::preview::testing {

namespace {

// Turns an SVG into pixels a test can measure: ShootSvg writes it with a small HTML page into a
// temporary directory, runs headless Chromium on the page through the shell, reads the screenshot
// with ReadPng and crops it to the drawing's size. A failure comes back as an empty optional with
// the reason in whyNot, so a caller can skip instead of fail. WritePng stores such a picture, in
// the same packed RGB layout that ReadPng fills.
std::string FindChromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(path, X_OK) == 0) return path;
    return "";
}

// Never enlarges: a side shorter than asked for keeps its own length. Rows are found by the source
// width but copied at the cropped one, so the result has no gaps between rows.
Picture Crop(const Picture& from, int width, int height) {
    Picture out;
    out.width = std::min(width, from.width);
    out.height = std::min(height, from.height);
    for (int y = 0; y < out.height; ++y) {
        const auto row = from.rgb.begin() + static_cast<std::ptrdiff_t>(y) * from.width * 3;
        out.rgb.insert(out.rgb.end(), row, row + out.width * 3);
    }
    return out;
}

}  // namespace

std::optional<Picture> ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // Set between the two libpng calls: it makes libpng convert whatever the file holds to 3 bytes
    // a pixel, and PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

// Taken from the lowest channel, so white gives 0 and pure red (255, 0, 0) gives 255, as black
// does. x and y must lie inside the picture; they are not checked.
int Picture::Darkness(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return 255 - std::min({rgb[at], rgb[at + 1], rgb[at + 2]});
}

std::optional<Picture> ShootSvg(const std::string& svg, double widthInches, double heightInches, double scale,
                                std::string& whyNot) {
    const std::string chromium = FindChromium();
    if (chromium.empty()) {
        whyNot = "chromium is not installed (/usr/bin/chromium)";
        return std::nullopt;
    }
    std::string dirName = (std::filesystem::temp_directory_path() / "qslpreview-shot-XXXXXX").string();
    // mkdtemp replaces the X's in dirName itself, so the path is taken from it only afterwards.
    if (::mkdtemp(dirName.data()) == nullptr) {
        whyNot = "no temporary directory";
        return std::nullopt;
    }
    const std::filesystem::path dir = dirName;
    // The unnamed streams close at the end of their statements, so both files are complete before
    // Chromium opens them.
    std::ofstream(dir / "preview.svg", std::ios::binary) << svg;
    std::ofstream(dir / "page.html") << "<!DOCTYPE html><html><body style=\"margin:0;background:#fff\">"
                                        "<img src=\"preview.svg\" style=\"display:block\"></body></html>";
    // CSS pixels are 1/96 inch. The window is made taller than the picture,
    // since headless Chromium's viewport is shorter than the window it is given.
    const int width = static_cast<int>(std::ceil(widthInches * 96));
    const int height = static_cast<int>(std::ceil(heightInches * 96));
    const std::string shot = (dir / "shot.png").string();
    const std::string command =
        "timeout 120 " + chromium +
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --hide-scrollbars" +
        (::geteuid() == 0 ? std::string(" --no-sandbox") : std::string()) +
        " --force-device-scale-factor=" + std::to_string(scale) + " --user-data-dir=" + (dir / "profile").string() +
        " --screenshot=" + shot + " --window-size=" + std::to_string(width) + "," + std::to_string(height + 200) +
        " file://" + (dir / "page.html").string() + " >" + (dir / "chromium.log").string() + " 2>&1";
    const int status = std::system(command.c_str());
    // The screenshot decides success, not the exit status, which only goes into the message with
    // the log's last line.
    std::optional<Picture> picture = ReadPng(shot);
    if (!picture) {
        std::ifstream log(dir / "chromium.log");
        std::string last, line;
        while (std::getline(log, line)) last = line;
        whyNot = "chromium did not make a screenshot (status " + std::to_string(status) + "): " + last;
    } else {
        // Removes the 200 extra rows of the window. A drawing 3.5 inches wide is 336 CSS pixels,
        // cropped to 672 device pixels at scale 2.
        picture =
            Crop(*picture, static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale)));
    }
    std::filesystem::remove_all(dir);
    return picture;
}

bool WritePng(const Picture& picture, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

}  // namespace qsl::preview::testing
