// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif: prints QSL labels for the contacts of ADIF log files, byte for
// byte as qslprint prints them, to the printer of a station directory.

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "qsladif/qsladif_tool.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qsl::qsladif::Run(args, std::cout, std::cerr);
}
