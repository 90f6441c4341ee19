// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pages of a page run as the station's printer gets them (a PDF of sheet
// or roll labels), each drawn as a picture of its own at true size: SVG, or
// PNG at a chosen resolution. poppler reads the PDF, cairo draws it.

#include <string>
#include <string_view>
#include <vector>

namespace qsl::preview {

enum class PictureFormat { Svg, Png };

// True when `bytes` begin as a PDF does ("%PDF-"), as a page run's do.
bool IsPdf(std::string_view bytes);

// Each page of the PDF `pdf` as a picture, in order: SVG in points, or PNG
// at `dotsPerInch` on white. Throws Failure("not a PDF that can be read:
// REASON") for a PDF that poppler cannot open, or one without a page.
std::vector<std::string> DrawPdfPages(std::string_view pdf, PictureFormat format, double dotsPerInch);

}  // namespace qsl::preview
