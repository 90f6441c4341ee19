// SPDX-License-Identifier: GPL-3.0-or-later
// qslprint: prints QSL labels for a batch of radio contacts on an ESC/P
// dot-matrix printer. Runs in the current directory, which holds the station
// profile "INFO.DTA" (and may hold screen pictures of its own; the others are
// read from the installed picture directory).

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "cli/standard_options.h"
#include "console/terminal.h"
#include "console/text_console.h"
#include "files/failure.h"
#include "printer/station_printer.h"
#include "qslprint/next_label_command.h"
#include "qslprint/program.h"

// The tests of the whole program build it with the build tree's pictures.
#ifndef QSLPRINT_PICTURE_DIRECTORY
#define QSLPRINT_PICTURE_DIRECTORY qsl::build::kPictureDirectory
#endif

namespace {

constexpr const char* kUsage = "usage: qslprint [--help | --version | --next-label N]\n";

std::string Help() {
    std::string help = std::string(kUsage) +
                       "Prints QSL labels on an ESC/P dot-matrix printer, or on sheets or rolls\n"
                       "of labels (qslprint.conf(5)), from a full-screen 80 x 25 terminal\n"
                       "program. Start it with no arguments in your station\n"
                       "directory: it keeps the station profile INFO.DTA there and prints to\n"
                       "LPT1 there (a device, a link to one, a link to cups:QUEUE, a named pipe\n"
                       "or a plain file), else to /dev/lp0, else to /dev/usb/lp0.\n"
                       "Screen pictures missing from the station directory are read from\n"
                       "  " +
                       QSLPRINT_PICTURE_DIRECTORY +
                       "\n"
                       "On sheets, each run is a PDF that starts at the next free label of the\n"
                       "sheet in the printer.\n"
                       "  --help          show this help and exit\n"
                       "  --version       show the version and exit\n"
                       "  --next-label N  the next free label of the sheet is N (a new sheet: 1)\n"
                       "See qslprint(1).\n";
    return help;
}

// One pause step lasts 1 ms. The end-to-end tests set another length (0 to
// 10 ms) through QSLPRINT_PAUSE_STEP_US, so that the title does not hold
// every test up; anything else there is ignored.
std::chrono::microseconds PauseStep() {
    constexpr std::chrono::microseconds kStep(1000);
    const char* text = std::getenv("QSLPRINT_PAUSE_STEP_US");
    if (text == nullptr || *text == '\0') return kStep;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > 10'000) return kStep;
    return std::chrono::microseconds(value);
}

}  // namespace

int main(int argc, char** argv) {
    // Through stdio, not std::cout: the streams would set up their locale
    // at every start, a third of the program's resident memory.
    if (argc == 3 && std::string_view(argv[1]) == "--next-label") return qsl::SetNextLabel(argv[2], stderr);
    if (argc > 1) {
        const qsl::StandardOption option = qsl::FindStandardOption(argc, argv);
        if (option == qsl::StandardOption::None) {
            std::fputs(kUsage, stderr);
            return qsl::kExitUsage;
        }
        return qsl::AnswerStandardOption(option, Help(), "qslprint", stdout, stderr);
    }
    if (!qsl::Terminal::StandardStreamsAreTerminals()) {
        std::fputs("qslprint: needs a terminal of at least 80 x 25\n", stderr);
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);

    qsl::ProgramStop stop;
    try {
        qsl::Terminal terminal(PauseStep());
        qsl::TextConsole console(terminal, QSLPRINT_PICTURE_DIRECTORY);
        // A printer that keeps a byte waiting, or a CUPS job still to
        // print, holds up neither a stop from outside nor a Ctrl+Break: the
        // run is left where it is, as a kill would leave it.
        qsl::StationPrinter printer(qsl::StationPrinters(), std::chrono::seconds(20), [&terminal, &console] {
            terminal.HandlePendingSignals();
            if (terminal.BreakWaiting()) console.BreakStop();
        });
        qsl::Program program(console, printer);
        program.Run();
    } catch (const qsl::ProgramStop& programStop) {
        // The terminal is restored by now: everything above is unwound.
        stop = programStop;
    } catch (const std::exception& error) {
        // Nothing should get here; the terminal is restored all the same.
        std::fprintf(stderr, "qslprint: %s\n", error.what());
        return 70;
    }
    return qsl::EndAfterStop(stop);
}
