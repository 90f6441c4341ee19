// SPDX-License-Identifier: GPL-3.0-or-later
// qslpreview: the labels a printer byte stream would print, as an SVG image.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "qslpreview/preview_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qsl::preview::RunPreview(args, STDIN_FILENO, std::cout, std::cerr);
}
