// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Screen image files (see text/picture_file.h) onto the screen. The pieces
// here are pure apart from LoadScreenImageFile, which reads a file onto a
// Screen.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "console/screen.h"
#include "text/picture_file.h"

namespace qsl {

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
