#pragma once
// Screen image files: a 7-byte header and the cells of the 80 x 25 screen,
// character then attribute, from (1, 1) on. The pieces here are pure apart
// from LoadScreenImageFile, which reads a file onto a Screen.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "console/screen.h"

namespace qsl {

inline constexpr std::size_t kImageHeaderSize = 7;
inline constexpr std::size_t kImageScreenBytes = 2 * kRows * kColumns;  // 4000
inline constexpr std::uint8_t kImageKind = 0xFD;

// The number of data bytes that the header announces (little-endian, offset 5).
std::size_t ImageDataLength(std::span<const std::uint8_t, kImageHeaderSize> header);

// Stores `data`, which begins at byte `position` of the image data, into the
// screen's cells: even positions are characters, odd ones attributes. Bytes
// past the whole screen are dropped; the cursor and attribute stay as they are.
void ApplyImageData(Screen& screen, std::size_t position, std::span<const std::uint8_t> data);

// Reads the file named `fileName` (exactly as named) onto `screen`. A file
// that cannot be opened or read throws Failure with its file error text; one
// that ends before its header or its data is complete throws
// Failure("Bad file mode") with the cells read so far already shown.
void LoadScreenImageFile(Screen& screen, const std::string& fileName);

}  // namespace qsl
