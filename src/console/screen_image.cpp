// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/screen_image.h"

#include <algorithm>
#include <array>

#include "console/picture_search.h"
#include "console/text_console.h"
#include "files/failure.h"
#include "files/file_error.h"
#include "files/file_io.h"

namespace qsl {

namespace {

constexpr std::size_t kChunkSize = 4096;

[[noreturn]] void ThrowBadFileMode() { throw Failure(std::string(kBadFileMode)); }

// Reads up to `buffer.size()` bytes, fewer only at the end of the file.
std::size_t ReadFull(const ReadFile& file, std::span<std::uint8_t> buffer) {
    return qsl::ReadFull(file.handle.get(), reinterpret_cast<char*>(buffer.data()), buffer.size());
}

}  // namespace

void ApplyImageData(Screen& screen, std::size_t position, std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i < data.size() && position + i < kImageScreenBytes; ++i) {
        std::size_t at = position + i;
        std::size_t cell = at / 2;
        Cell& target = screen.At(static_cast<int>(cell / kColumns) + 1, static_cast<int>(cell % kColumns) + 1);
        (at % 2 == 0 ? target.ch : target.attr) = data[i];
    }
}

void LoadScreenImageFile(Screen& screen, const std::string& fileName) {
    // Opened without waiting, and only a plain file is read: a named pipe or
    // a device in the picture's place could otherwise hold the program for ever.
    const ReadFile file = OpenPlainFile(fileName);
    ImageHeaderBytes header{};
    if (ReadFull(file, header) < header.size()) ThrowBadFileMode();

    // The length is read in chunks and never beyond what the header gives, so
    // a huge or lying file costs no more memory than one chunk.
    const std::size_t length = ReadImageHeader(header).length;
    std::array<std::uint8_t, kChunkSize> chunk{};
    for (std::size_t done = 0; done < length;) {
        std::size_t want = std::min(kChunkSize, length - done);
        std::size_t got = ReadFull(file, std::span(chunk).first(want));
        ApplyImageData(screen, done, std::span(chunk).first(got));
        done += got;
        if (got < want) ThrowBadFileMode();
    }
}

void TextConsole::LoadScreenImage(const std::string& fileName) {
    LoadScreenImageFile(screen_, FindPicture(fileName, pictureDirectory_));
}

}  // namespace qsl
