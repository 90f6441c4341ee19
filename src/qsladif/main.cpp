// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif: prints QSL labels for the contacts of ADIF log files, byte for
// byte as qslprint prints them, to the printer of a station directory.

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "qsladif/qsladif_tool.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = qsl::qsladif::Run(args, std::cout, std::cerr);
    // A run that a signal stopped ends by it, once it said what it left, as
    // the shell that sent it expects (a loop over logs stops too).
    if (const int signal = qsl::StopSignalOf(status); signal != 0) {
        std::cout.flush();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
