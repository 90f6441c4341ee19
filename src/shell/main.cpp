// qslprint: prints QSL labels for a batch of radio contacts on an ESC/P
// dot-matrix printer. Runs in the current directory, which holds the screen
// pictures and the station profile "INFO.DTA".

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "console/cp437.h"
#include "console/failure.h"
#include "console/terminal.h"
#include "console/text_console.h"
#include "labels/printer_device.h"
#include "labels/printer_port.h"
#include "labels/station_printer.h"
#include "shell/program.h"

namespace {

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

// Writes the last words of a stop again on the normal screen, as glyphs: no
// byte of a typed answer may reach the terminal as a control byte.
void RepeatOnNormalScreen(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        for (unsigned char c : line) text += qsl::cp437::ToUtf8(c);
        text += "\r\n";
    }
    if (!text.empty()) (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

}  // namespace

int main() {
    if (!qsl::Terminal::StandardStreamsAreTerminals()) {
        std::fputs("qslprint: needs a terminal of at least 80 x 25\n", stderr);
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);

    qsl::ProgramStop stop;
    try {
        qsl::Terminal terminal(PauseStep());
        qsl::TextConsole console(terminal);
        // A printer that keeps a byte waiting must not hold up a stop from outside.
        qsl::LinePrinterDevice printerDevice(qsl::StationPrinters(), std::chrono::seconds(20),
                                             [&terminal] { terminal.HandlePendingSignals(); });
        qsl::PrinterPort printer(printerDevice);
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

    RepeatOnNormalScreen(stop.lines);
    if (stop.signal != 0) {
        std::signal(stop.signal, SIG_DFL);
        std::raise(stop.signal);
    }
    return stop.status;
}
