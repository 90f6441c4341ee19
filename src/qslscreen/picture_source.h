// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The readable source of a screen picture and its translation to and from a
// screen image file. A source holds a legend of colour keys, the 25 rows of
// 80 glyphs between bars, and the 25 rows of colour keys in the same shape.
// The form written by DecompilePicture is canonical: compiling it and
// decompiling the result gives the same text back.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/failure.h"

namespace qsl::qslscreen {

// A fault in a source, at a 1-based line and column (columns count
// characters, not bytes).
class SourceError : public Failure {
public:
    SourceError(int line, int column, const std::string& message);
    int line() const { return line_; }
    int column() const { return column_; }

private:
    int line_;
    int column_;
};

// The whole-screen image file (7-byte header, 4000 data bytes) that `source`
// describes. Throws SourceError at the first fault.
std::vector<std::uint8_t> CompilePicture(std::string_view source);

// The canonical source of a whole-screen image file. Throws Failure for a
// file that is not one (wrong size or length).
std::string DecompilePicture(std::span<const std::uint8_t> image);

}  // namespace qsl::qslscreen
