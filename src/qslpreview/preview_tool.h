// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The qslpreview command: arguments, input, output and what it tells the
// operator on standard error.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "qslpreview/page_pictures.h"
#include "qslpreview/strip_svg.h"

namespace qsl::preview {

struct PreviewOptions {
    std::string inputPath;   // empty: standard input
    std::string outputPath;  // empty: standard output
    StripLayout layout;
    // The strip's option given first (--label, --pitch, --left, --top), for
    // the message that a page run takes none; empty when none is.
    std::string stripOption;
    // --format, else PNG for an -o that ends in ".png", else SVG.
    PictureFormat format = PictureFormat::Svg;
    double dotsPerInch = 150;  // --dpi: of a page's PNG
    bool help = false;
    bool version = false;
};

// Larger inputs are refused: a run of 50 labels is some 10 KB, so this keeps
// years of an appended "LPT1" file and stops an endless device.
constexpr std::size_t kMaxInputBytes = 16u << 20;
// Lines below this (1000 inches of strip) are counted, not drawn.
constexpr int kMaxLines = 6000;

// Throws UsageError with the text to show on a wrong argument.
PreviewOptions ParsePreviewArgs(const std::vector<std::string>& args);

// Runs the whole command; `inputFd` stands for standard input. Printer
// bytes are drawn as the strip; a PDF (a page run) as one picture a page,
// into the file -o names for one page and, for more, into that name with the
// page's number before its extension (labels.svg: labels-1.svg,
// labels-2.svg, ...). Returns the exit status: 0 with the pictures written,
// 1 on bad input or output, 2 on a wrong argument.
int RunPreview(const std::vector<std::string>& args, int inputFd, std::ostream& out, std::ostream& err);

}  // namespace qsl::preview
