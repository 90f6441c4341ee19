// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the reader of qslprint.conf. A read either gives
// settings within their bounds (a stock named, offsets of -50 to 50 mm, a
// font named, all of it UTF-8 text without control bytes) or fails with one
// message that names the file and a line of the input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/failure.h"
#include "fuzz_check.h"
#include "sheets/station_settings.h"

using qsl::fuzz::Require;

namespace {

bool PlainText(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return !text.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    try {
        const qsl::sheets::StationSettings settings = qsl::sheets::ParseStationSettings(text, "qslprint.conf");
        Require(PlainText(settings.stock) && PlainText(settings.font), "a stock and a font, as plain text");
        Require(std::isfinite(settings.offsetXMm) && std::abs(settings.offsetXMm) <= qsl::sheets::kLargestOffsetMm,
                "the x offset within its bounds");
        Require(std::isfinite(settings.offsetYMm) && std::abs(settings.offsetYMm) <= qsl::sheets::kLargestOffsetMm,
                "the y offset within its bounds");
        Require(settings.stockLine >= 0 && static_cast<std::size_t>(settings.stockLine) <= lines,
                "the stock's line is a line of the file");
    } catch (const qsl::Failure& failure) {
        const std::string message = failure.what();
        Require(message.rfind("qslprint.conf:", 0) == 0, "the message names the file");
        const std::size_t colon = message.find(": ", 14);
        Require(colon != std::string::npos && colon > 14, "and a line");
        const std::string line = message.substr(14, colon - 14);
        Require(line.find_first_not_of("0123456789") == std::string::npos, "the line is a number");
        Require(std::stoul(line) >= 1 && std::stoul(line) <= lines, "of a line of the file");
    }
    return 0;
}
