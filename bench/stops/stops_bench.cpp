// SPDX-License-Identifier: GPL-3.0-or-later
// bench_stops [RUNS]: the real qslprint in a pseudo-terminal, sent SIGTERM
// where a stop from outside used to wait, timed from the signal to the end
// of the process:
//   - at the menu while nobody reads the terminal, after 300 resizes have
//     piled whole redraws up in it;
//   - one second into a print run to a plain file "LPT1" whose labels hold
//     four profile values of 1 MiB each (the run writes over 4 MiB);
//   - qsladif waiting for the station's journal, whose lock this holds.
// Prints the median and the worst of RUNS runs (default 5) of each, as
// rows of the README's performance table.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/figure_table.h"
#include "shared/measured_run.h"
#include "support/profile_line.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using qsl::pty::PtyProgram;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_stops: %s\n", what);
    std::exit(1);
}

// How qslprint starts in `station` here: a title pause of a few hundred
// milliseconds, timed runs.
qsl::pty::ProgramOptions Options(const qsl::test::ProgramStation& station) {
    return qsl::bench::Measured(station.Options(100us));
}

void WaitFor(PtyProgram& run, std::string_view text) {
    if (!run.WaitForOutput(text, 20s)) Fail("the expected screen did not come");
}

// SIGTERM, then the time to the end; the terminal is read meanwhile only if
// `reading`.
double StopSeconds(PtyProgram& run, bool reading) {
    const Clock::time_point sent = Clock::now();
    run.Signal(SIGTERM);
    if (!(reading ? run.WaitExit(60s) : run.WaitExitUnread(60s))) Fail("still running a minute after SIGTERM");
    return std::chrono::duration<double>(Clock::now() - sent).count();
}

double StalledTerminal() {
    const qsl::test::ProgramStation station(qsl::test::ProfileLine("X", "X", "X", "X"));
    PtyProgram run(Options(station));
    WaitFor(run, qsl::bench::kMenuPromptWords);
    for (int i = 0; i < 300; ++i) {
        run.Signal(SIGWINCH);
        std::this_thread::sleep_for(2ms);
    }
    return StopSeconds(run, false);
}

double LongPrint(std::uintmax_t& printed) {
    const std::string value(1 << 20, 'W');
    const qsl::test::ProgramStation station(qsl::test::ProfileLine(value, value, value, value));
    PtyProgram run(Options(station));
    WaitFor(run, qsl::bench::kMenuPromptWords);
    run.Send("1\r3-III-89\r14.070\rCW\rDL1X\r1200\r599\rPY");
    WaitFor(run, "Is Everything Correct");
    run.Send("P\r");
    const fs::path printer = station.dir.path() / "LPT1";
    while (fs::file_size(printer) == 0) run.PumpFor(1ms);
    run.PumpFor(1s);
    const double seconds = StopSeconds(run, true);
    printed = fs::file_size(printer);
    return seconds;
}

double QsladifWaitingForTheJournal() {
    const qsl::test::ProgramStation station(qsl::test::ProfileLine("X", "X", "X", "X"));
    station.dir.Write("log.adi", "<CALL:4>Q1AA <QSO_DATE:8>20261220 <TIME_ON:4>1200 <BAND:3>20m <MODE:3>FT8 <EOR>\n");
    const int lock = ::open(station.dir.File("JOURNAL.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) Fail("cannot hold the journal's lock");
    qsl::pty::ProgramOptions options;
    options.program = QSLADIF_BINARY;
    options.arguments = {"log.adi"};
    options.workDir = station.dir.path().string();
    options.pauseStep = std::nullopt;
    PtyProgram run(qsl::bench::Measured(options));
    WaitFor(run, "waiting for the station's journal");
    const double seconds = StopSeconds(run, true);
    ::close(lock);
    return seconds;
}

const qsl::bench::FigureTable kTable("bench_stops");

// The median of `seconds`, and the worst.
std::string MedianAndWorst(const std::vector<double>& seconds) {
    return qsl::bench::Format("%.3f s, worst %.3f s", qsl::bench::Median(seconds),
                              *std::max_element(seconds.begin(), seconds.end()));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> stalled, print, journal;
    std::uintmax_t printed = 0, mostPrinted = 0;
    for (int i = 0; i < runs; ++i) {
        stalled.push_back(StalledTerminal());
        print.push_back(LongPrint(printed));
        mostPrinted = std::max(mostPrinted, printed);
        journal.push_back(QsladifWaitingForTheJournal());
    }
    kTable.Head();
    kTable.Row(qsl::bench::Format(
                   "SIGTERM to the end, the terminal taking no output, 300 redraws piled up (median of %d)", runs),
               MedianAndWorst(stalled), "", "within 1 s");
    kTable.Row(qsl::bench::Format(
                   "SIGTERM to the end, 1 s into a print run of over 4 MiB to a plain file (median of %d)", runs),
               MedianAndWorst(print) + qsl::bench::Format(", %ju bytes printed at most", mostPrinted), "",
               "within 0.1 s and a wake-up");
    kTable.Row(qsl::bench::Format("SIGTERM to the end, qsladif waiting for the station's journal that another "
                                  "program holds (median of %d)",
                                  runs),
               MedianAndWorst(journal), "", "within 0.1 s");
    return 0;
}
