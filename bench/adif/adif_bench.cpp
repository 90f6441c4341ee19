// SPDX-License-Identifier: GPL-3.0-or-later
// bench_adif: the ADIF side of qslprint, each figure beside its peer or
// floor in the same run, as rows of the README's performance table:
//   1. qsladif --list on logs of 100,000 and 1,000,000 contacts (made here,
//      in the shape a desktop FT8 program writes), every contact not sent
//      yet and a few hundred of one month, beside `cat` reading the same
//      file; the log through a pipe beside the log named; the reader alone
//      in this process;
//   2. a label run of 5 contacts with 100,000 records in PRINTED.ADI beside
//      the same with none: qsladif (-o FILE --mark, which leaves out what
//      printed already; its first run there reads PRINTED.ADI whole and
//      keeps its index, the runs after it read the index) and the real
//      qslprint in a pty (which looks at its tail only);
//   3. the Y that confirms a contact, to the next question, at contact 1
//      and at contact 50, beside one write and flush of a small file, and
//      in a station directory of 20,000 other files beside an empty one;
//   4. the peak memory of qsladif's page runs of 1, 1,000, 10,000 and
//      100,000 contacts to a PDF file (-o FILE.pdf), on sheets and on a
//      roll, in both layouts, with and without --group; and of the same
//      runs with --mark, which claims and records the contacts as a run to
//      the printer does.
// Times are wall times (the median of three runs where it says so); peak
// memory is the programs' own (ru_maxrss, VmHWM).
//
//   build/bench/adif/bench_adif [RECORDS...]     (default 100000 1000000; 0: no logs listed)
//   build/bench/adif/bench_adif --pages          (the page runs alone)

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adif/adif.h"
#include "journal/station_log.h"
#include "shared/figure_table.h"
#include "shared/measured_run.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"
#include "support/station_dir.h"
#include "support/tom_profile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qsl::bench::Clock;
using qsl::bench::Format;
using qsl::bench::Median;
using qsl::bench::Times;
using qsl::test::ProgramStation;

const qsl::bench::FigureTable kTable("bench_adif");

// One contact a minute from 2025-01-01 on, spread over bands and modes; a
// third of them sent already. `printed`: as PRINTED.ADI holds them.
std::string LogRecord(int i, bool printed) {
    static const char* kModes[][2] = {{"FT8", ""}, {"MFSK", "FT4"}, {"CW", ""}, {"SSB", "USB"}};
    static const char* kBands[][2] = {
        {"20m", "14.074000"}, {"40m", "7.074000"}, {"80m", "3.573000"}, {"15m", "21.074000"}};
    const int day = i / 1440;
    const int month = 1 + day / 28 % 12, year = 2025 + day / (28 * 12);
    char date[16], time[16], call[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, 1 + day % 28);
    std::snprintf(time, sizeof time, "%02d%02d00", i / 60 % 24, i % 60);
    std::snprintf(call, sizeof call, "Q%dX%c%c", i % 10, 'A' + i / 10 % 26, 'A' + i / 260 % 26);
    std::string out;
    auto field = [&out](const char* name, const std::string& value) {
        out += "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value + " ";
    };
    field("call", call);
    field("gridsquare", "JO62");
    field("mode", kModes[i % 4][0]);
    if (*kModes[i % 4][1]) field("submode", kModes[i % 4][1]);
    field("rst_sent", "-10");
    field("rst_rcvd", "-12");
    field("qso_date", date);
    field("time_on", time);
    field("qso_date_off", date);
    field("time_off", time);
    field("band", kBands[i / 7 % 4][0]);
    field("freq", kBands[i / 7 % 4][1]);
    field("station_callsign", "Q9ABC");
    field("my_gridsquare", "JO31AB");
    if (printed) {
        field("qsl_sent", "Y");
        field("qslsdate", date);
    } else if (i % 3 == 0) {
        field("qsl_sent", "Y");
    }
    return out + "<eor>\n";
}

// Writes a log of `records` to `path` as it makes it, so that this process
// never holds it (a child's ru_maxrss starts from what its parent holds).
void WriteLog(const fs::path& path, int records, bool printed) {
    std::ofstream out(path, std::ios::binary);
    out << (printed ? "qslprint labels printed\r\n<ADIF_VER:5>3.1.4\r\n<PROGRAMID:8>qslprint\r\n<EOH>\r\n"
                    : "ADIF Export\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<eoh>\n");
    std::string block;
    for (int i = 0; i < records; ++i) {
        block += LogRecord(i, printed);
        if (block.size() > (1 << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block;
}

struct ChildRun {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

// Runs `args` with standard output to `output` (or /dev/null) in `dir`.
ChildRun Run(const std::vector<std::string>& args, const fs::path& dir, const std::string& output = "/dev/null") {
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) _exit(126);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (out < 0 || null < 0 || ::dup2(out, 1) < 0 || ::dup2(null, 2) < 0) _exit(126);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double MiB(std::uintmax_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

std::size_t Lines(const fs::path& path) {
    std::ifstream in(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// The reader alone: the file read piece by piece, no record kept.
double ReaderSeconds(const fs::path& path, std::size_t& records) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const Clock::time_point start = Clock::now();
    records = 0;
    qsl::adif::ReadStream(
        [fd](char* buffer, std::size_t size) {
            const ssize_t got = ::read(fd, buffer, size);
            return got > 0 ? static_cast<std::size_t>(got) : std::size_t{0};
        },
        [&records](const qsl::adif::RecordView&) { ++records; }, qsl::adif::Start::FileStart, 256 << 10);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return seconds;
}

// " (exit N)" after a figure of a run that failed.
std::string ExitNote(int status) { return status == 0 ? "" : " (exit " + std::to_string(status) + ")"; }

void ListFigures(const fs::path& dir, int records) {
    const fs::path log = dir / ("log" + std::to_string(records) + ".adi");
    WriteLog(log, records, false);
    const double size = MiB(fs::file_size(log));
    Run({"/bin/cat", log.string()}, dir);  // into the page cache, as the runs after it find it
    const ChildRun cat = Run({"/bin/cat", log.string()}, dir);
    const fs::path listed = dir / "list.txt";
    // The log named and the log through a pipe, in pairs that take turns
    // to go first: the times are medians, and the ratio the median of the
    // pairs' own ratios, which a busy moment of the shared machine spoils
    // for a pair, not for the figure.
    constexpr int kPairs = 5;
    ChildRun all, piped;
    std::vector<double> named, throughPipe, ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        const auto runNamed = [&] { return Run({QSLADIF_BINARY, log.string(), "--list"}, dir, listed.string()); };
        const auto runPiped = [&] {
            return Run({"/bin/sh", "-c", "cat \"$0\" | \"$1\" - --list", log.string(), QSLADIF_BINARY}, dir,
                       listed.string());
        };
        ChildRun viaName, viaPipe;
        qsl::bench::RunInTurn(
            pair, [&] { viaName = runNamed(); }, [&] { viaPipe = runPiped(); });
        named.push_back(viaName.seconds);
        throughPipe.push_back(viaPipe.seconds);
        ratios.push_back(viaPipe.seconds / viaName.seconds);
        // A run that failed shows in the figure.
        if (pair == 0 || all.status == 0) all = viaName;
        if (pair == 0 || piped.status == 0) piped = viaPipe;
    }
    all.seconds = Median(named);
    piped.seconds = Median(throughPipe);
    const std::size_t allRows = Lines(listed) - 1;
    const ChildRun month =
        Run({QSLADIF_BINARY, log.string(), "--list", "--mode", "FT4", "--since", "2025-03-01", "--until", "2025-03-28"},
            dir, listed.string());
    const std::size_t monthRows = Lines(listed) - 1;
    std::size_t read = 0;
    const double reader = ReaderSeconds(log, read);
    const std::string name = std::to_string(records) + " records (" + Format("%.1f MiB", size) + ")";
    const std::string catFigure =
        Format("`cat` of the file %.3f s, %.0f MB/s", cat.seconds, size * 1.048576 / cat.seconds);
    kTable.Row("`qsladif --list`, " + name + ", every contact not sent yet (" + std::to_string(allRows) + " rows)",
               Format("%.3f s, %.0f MB/s, %s cat, %.1f MiB peak", all.seconds, size * 1.048576 / all.seconds,
                      Times(all.seconds, cat.seconds).c_str(), all.peakMiB) +
                   ExitNote(all.status),
               catFigure, "500 MB/s, under 32 MiB");
    kTable.Row("`cat log | qsladif --list -`, " + name + Format(" (median of %d pairs)", kPairs),
               Format("%.3f s, %.2f times the file named", piped.seconds, Median(ratios)) + ExitNote(piped.status),
               Format("`qsladif --list log` %.3f s", all.seconds), "equal");
    kTable.Row(
        "`qsladif --list --mode FT4 --since --until`, " + name + ", one month (" + std::to_string(monthRows) + " rows)",
        Format("%.3f s, %.0f MB/s, %.1f MiB peak", month.seconds, size * 1.048576 / month.seconds, month.peakMiB) +
            ExitNote(month.status),
        catFigure, "500 MB/s, under 32 MiB");
    kTable.Row("the ADIF reader alone, in this process, " + name + " (" + std::to_string(read) + " records)",
               Format("%.3f s, %.0f MB/s", reader, size * 1.048576 / reader), catFigure);
    fs::remove(log);
}

std::string ContactKeys(int n) {
    return "DL" + std::to_string(n) + "ABC\r" + std::to_string(1200 + n) + "\r599\r" + (n % 2 ? "P" : "T");
}

using qsl::bench::kMenuPromptWords;

// qslprint in `station`, measured, without a title pause.
qsl::pty::ProgramOptions Options(const ProgramStation& station) { return qsl::bench::Measured(station.Options(0us)); }

struct PtyFigures {
    std::optional<double> ms;
    long peakKiB = 0;
};

// qslprint keys 5 contacts and prints them: the time from P to the menu.
PtyFigures QslprintRun(const ProgramStation& station) {
    PtyFigures f;
    qsl::pty::PtyProgram run(Options(station));
    if (run.WaitForOutput(kMenuPromptWords, 10s)) {
        run.Send("1\r03-III-89\r14.205\rSSB\r");
        for (int n = 1; n <= 5; ++n) {
            run.Send(ContactKeys(n));
            run.MillisecondsTo("Y", "Callsign", 10s);
        }
        f.ms = run.MillisecondsTo("P\r", kMenuPromptWords, 30s);
        run.Send("99\ry");
        run.WaitExit(10s);
        f.peakKiB = run.highWaterKiB();
    }
    return f;
}

// qsladif printing the 5 contacts of `log` in a fresh station whose
// PRINTED.ADI holds `printed` records, after a first run there of `warm`
// (none when empty).
ChildRun QsladifRun(const fs::path& dir, const fs::path& log, int printed, const fs::path& warm) {
    const ProgramStation station(qsl::test::kTomProfileLine);
    const fs::path& path = station.dir.path();
    if (printed > 0) WriteLog(path / "PRINTED.ADI", printed, true);
    const auto label = [&](const fs::path& from) {
        return Run(
            {QSLADIF_BINARY, "--station", path.string(), from.string(), "-o", (path / "labels.prn").string(), "--mark"},
            dir);
    };
    if (!warm.empty()) label(warm);
    return label(log);
}

// Runs of a few milliseconds each, in pairs (one with PRINTED.ADI, one
// without, in turn), so that the machine's load weighs on both alike: the
// medians of each side and of the pairs' ratios.
struct PairedRuns {
    double ms = 0, noneMs = 0, ratio = 0, peakMiB = 0, nonePeakMiB = 0;
    int status = 0;
};
PairedRuns QsladifPairs(const fs::path& dir, const fs::path& log, int printed, const fs::path& warm) {
    std::vector<double> with, without, ratios;
    PairedRuns runs;
    for (int round = 0; round < 9; ++round) {
        const ChildRun none = QsladifRun(dir, log, 0, warm);
        const ChildRun run = QsladifRun(dir, log, printed, warm);
        without.push_back(none.seconds * 1000);
        with.push_back(run.seconds * 1000);
        ratios.push_back(run.seconds / none.seconds);
        runs.peakMiB = std::max(runs.peakMiB, run.peakMiB);
        runs.nonePeakMiB = std::max(runs.nonePeakMiB, none.peakMiB);
        runs.status = std::max({runs.status, run.status, none.status});
    }
    runs.ms = Median(with);
    runs.noneMs = Median(without);
    runs.ratio = Median(ratios);
    return runs;
}

void PrintRunFigures(const fs::path& dir) {
    const auto fiveFrom = [&dir](const std::string& name, int first) {
        const fs::path log = dir / name;
        std::ofstream out(log, std::ios::binary);
        for (int i = 0; i < 5; ++i) out << LogRecord(first + i * 3, false);
        return log;
    };
    const fs::path log = fiveFrom("five.adi", 2'000'002);
    const fs::path warm = fiveFrom("warm.adi", 3'000'002);
    constexpr int kPrinted = 100'000;
    const PairedRuns later = QsladifPairs(dir, log, kPrinted, warm);
    const PairedRuns first = QsladifPairs(dir, log, kPrinted, {});
    kTable.Row("qsladif printing 5 labels, 100,000 records in PRINTED.ADI (median of 9 pairs)",
               Format("%.1f ms, %.2f times none, %.1f MiB peak", later.ms, later.ratio, later.peakMiB) +
                   ExitNote(later.status),
               Format("the same with none %.1f ms, %.1f MiB", later.noneMs, later.nonePeakMiB),
               "within 1.5 times of none");
    kTable.Row("the same, its first run there (PRINTED.ADI read whole, its index kept)",
               Format("%.1f ms, %.2f times none, %.1f MiB peak", first.ms, first.ratio, first.peakMiB) +
                   ExitNote(first.status),
               Format("the same with none %.1f ms, %.1f MiB", first.noneMs, first.nonePeakMiB));

    // qslprint: the first run meets a PRINTED.ADI that the journal has not
    // seen; the runs after it know where it ends.
    std::optional<double> noneMs;
    for (const int printed : {0, kPrinted}) {
        const ProgramStation station(qsl::test::kTomProfileLine);
        if (printed > 0) WriteLog(station.dir.path() / "PRINTED.ADI", printed, true);
        const PtyFigures firstRun = QslprintRun(station);
        std::vector<double> runs;
        long peak = 0;
        for (int round = 0; round < 3; ++round) {
            const PtyFigures run = QslprintRun(station);
            if (run.ms) runs.push_back(*run.ms);
            peak = std::max(peak, run.peakKiB);
        }
        if (printed == 0) {
            noneMs = Median(runs);
            continue;
        }
        const std::string beside = Format("the same with none %.1f ms", noneMs.value_or(0));
        if (firstRun.ms)
            kTable.Row("qslprint: P to the menu, 5 labels, 100,000 records in PRINTED.ADI, its first run there",
                       Format("%.1f ms, %.0f KiB peak", *firstRun.ms, static_cast<double>(firstRun.peakKiB)), beside);
        kTable.Row("qslprint: P to the menu, 5 labels, 100,000 records in PRINTED.ADI",
                   Format("%.1f ms, %s none, %.0f KiB peak", Median(runs), Times(Median(runs), *noneMs).c_str(),
                          static_cast<double>(peak)),
                   beside, "the same at any size");
    }
}

// The confirm in this process, without the terminal: StationLog's own time
// for each of 50 contacts, over `rounds` batches.
// A count as the table writes it: "100,000".
std::string WithCommas(int count) {
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// The peak memory of a qsladif page run to a PDF file of each log of `logs`
// (the contacts it holds, and the log) with `options`, as a cell of the
// table: "15.1 / 17.4 / 36.0 / 240.1 MiB".
std::string PageRunPeaks(const fs::path& dir, const std::vector<std::pair<int, fs::path>>& logs,
                         const std::vector<std::string>& options) {
    std::string peaks;
    int status = 0;
    for (const auto& [contacts, log] : logs) {
        const ProgramStation station(qsl::test::kTomProfileLine);
        const fs::path& path = station.dir.path();
        std::vector<std::string> args = {
            QSLADIF_BINARY, "--station", path.string(), "--all", log.string(), "-o", (path / "labels.pdf").string()};
        args.insert(args.end(), options.begin(), options.end());
        const ChildRun run = Run(args, dir);
        peaks += Format("%s%.1f", peaks.empty() ? "" : " / ", run.peakMiB);
        status = std::max(status, run.status);
    }
    return peaks + " MiB" + ExitNote(status);
}

void PageRunFigures(const fs::path& dir) {
    std::vector<std::pair<int, fs::path>> logs;
    std::string sizes;
    for (const int contacts : {1, 1'000, 10'000, 100'000}) {
        const fs::path log = dir / ("page-run-" + std::to_string(contacts) + ".adi");
        WriteLog(log, contacts, false);
        logs.emplace_back(contacts, log);
        sizes += (sizes.empty() ? "" : " / ") + WithCommas(contacts);
    }
    struct PageRun {
        const char* what;
        std::vector<std::string> options;
    };
    const std::vector<PageRun> runs = {
        {"Avery L7160, table layout", {"--stock", "Avery L7160", "--layout", "table"}},
        {"Avery L7160, table layout, --group", {"--stock", "Avery L7160", "--layout", "table", "--group"}},
        {"Avery L7160, lines layout", {"--stock", "Avery L7160", "--layout", "lines"}},
        {"Avery L7160, lines layout, --group", {"--stock", "Avery L7160", "--layout", "lines", "--group"}},
        {"a roll (Brother DK-11201), table layout", {"--stock", "Brother DK-11201", "--layout", "table"}},
        {"a roll (Brother DK-11201), lines layout", {"--stock", "Brother DK-11201", "--layout", "lines"}},
    };
    for (const bool mark : {false, true}) {
        for (const PageRun& run : runs) {
            std::vector<std::string> options = run.options;
            if (mark) options.push_back("--mark");
            kTable.Row("qsladif page run" + std::string(mark ? " claimed and recorded (--mark)" : "") +
                           ", peak memory (VmHWM), " + run.what + ": " + sizes + " contacts",
                       PageRunPeaks(dir, logs, options), "", "flat: under 24 MiB at 100,000 contacts");
        }
    }
    for (const auto& [contacts, log] : logs) fs::remove(log);
}

// `heldByAnother`: with the journal's lock held by another program
// meanwhile, so that each contact goes to WAITING.ADI.
std::vector<std::vector<double>> ConfirmsInProcess(const fs::path& dir, int rounds, bool heldByAnother = false) {
    std::vector<std::vector<double>> at(51);
    const qsl::StationProfile profile = qsl::test::TomProfile();
    for (int round = 0; round < rounds; ++round) {
        const fs::path station = dir / "in-process";
        fs::create_directories(station);
        const int lock =
            heldByAnother ? ::open((station / "JOURNAL.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
        if (lock >= 0) ::flock(lock, LOCK_EX);
        qsl::StationLog log(station.string());
        log.StartBatch();
        for (int n = 1; n <= 50; ++n) {
            const qsl::ContactRecord contact{"DL" + std::to_string(n) + "ABC",
                                             "14.205",
                                             "SSB",
                                             "03-III-89",
                                             std::to_string(1200 + n),
                                             profile.pleasePhrase,
                                             "599"};
            const Clock::time_point start = Clock::now();
            log.Confirmed(contact, profile);
            at[static_cast<std::size_t>(n)].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        if (lock >= 0) ::close(lock);
        fs::remove_all(station);
    }
    return at;
}

// The real qslprint keying 50 contacts in a pty, `rounds` times, in a
// station directory that holds `otherFiles` files besides its own.
struct ConfirmRuns {
    std::vector<std::vector<double>> at = std::vector<std::vector<double>>(51);  // at[n]: the Y of contact n
    std::vector<double> echoes;
    long peakKiB = 0;
};
ConfirmRuns KeyBatches(int rounds, int otherFiles) {
    ConfirmRuns runs;
    for (int round = 0; round < rounds; ++round) {
        const ProgramStation station(qsl::test::kTomProfileLine);
        for (int i = 0; i < otherFiles; ++i) std::ofstream(station.dir.path() / ("other" + std::to_string(i) + ".txt"));
        qsl::pty::PtyProgram run(Options(station));
        if (!run.WaitForOutput(kMenuPromptWords, 10s)) continue;
        run.Send("1\r03-III-89\r14.205\rSSB\r");
        for (int n = 1; n <= 50; ++n) {
            // The last letter of the callsign, to its echo: the terminal's
            // own round trip.
            const std::string keys = ContactKeys(n);
            const std::size_t last = keys.find('\r') - 1;
            run.Send(keys.substr(0, last));
            if (const auto echo = run.MillisecondsTo(keys.substr(last, 1), keys.substr(last, 1), 10s))
                runs.echoes.push_back(*echo);
            run.Send(keys.substr(last + 1));
            const std::optional<double> ms = run.MillisecondsTo("Y", n < 50 ? "Callsign" : "BATCH IS FULL", 10s);
            if (ms) runs.at[static_cast<std::size_t>(n)].push_back(*ms);
        }
        run.Send("N\r");
        run.WaitForOutput(kMenuPromptWords, 10s);
        run.Send("99\ry");
        run.WaitExit(10s);
        runs.peakKiB = std::max(runs.peakKiB, run.highWaterKiB());
    }
    return runs;
}

void ConfirmFigures(const fs::path& dir) {
    const ConfirmRuns plain = KeyBatches(5, 0);
    const ConfirmRuns crowded = KeyBatches(3, 20'000);
    std::vector<double> syncs;
    {
        const qsl::test::StationDir station;
        for (int i = 0; i < 5; ++i) syncs.push_back(qsl::bench::SmallFileSyncMicros() / 1000.0);
    }
    const std::string flush = Format("one write and flush of a small file there %.2f ms", Median(syncs));
    const auto within = [](const std::vector<std::vector<double>>& times, int from, int to) {
        std::vector<double> all;
        for (int n = from; n <= to; ++n)
            all.insert(all.end(), times[static_cast<std::size_t>(n)].begin(), times[static_cast<std::size_t>(n)].end());
        return Median(all);
    };
    const auto of = [&](int from, int to) { return within(plain.at, from, to); };
    const std::vector<std::vector<double>> inProcess = ConfirmsInProcess(dir, 5);
    kTable.Row("the confirm in this process (StationLog), contacts 2 to 10",
               Format("%.2f ms", within(inProcess, 2, 10)), flush);
    kTable.Row("the confirm in this process (StationLog), contacts 41 to 49",
               Format("%.2f ms", within(inProcess, 41, 49)), flush);
    const std::vector<std::vector<double>> underLock = ConfirmsInProcess(dir, 1, true);
    kTable.Row("the confirm in this process, another program holding the lock (to WAITING.ADI), contacts 2 to 49",
               Format("%.2f ms", within(underLock, 2, 49)), Format("the same free %.2f ms", within(inProcess, 2, 49)),
               "a short try for the lock, then a flush");
    kTable.Row("a typed letter to its echo in the pty, keying a batch", Format("%.2f ms", Median(plain.echoes)));
    kTable.Row("Y to the next question, contact 1 (makes PENDING.ADI)", Format("%.2f ms", of(1, 1)), flush);
    kTable.Row("Y to the next question, contacts 2 to 10", Format("%.2f ms", of(2, 10)), flush);
    kTable.Row("Y to the next question, contacts 41 to 49", Format("%.2f ms", of(41, 49)), flush,
               "a flush and a small constant, not growing with the batch");
    kTable.Row("Y to the batch-full question, contact 50", Format("%.2f ms", of(50, 50)), flush);
    const double empty = of(2, 49), full = within(crowded.at, 2, 49);
    kTable.Row("Y at a contact, station directory with 20,000 other files (contacts 2 to 49)",
               Format("%.2f ms, %s an empty one", full, Times(full, empty).c_str()),
               Format("the same with none %.2f ms", empty), "within 1.2 times");
    kTable.Row("peak memory of qslprint over those 50 contacts (VmHWM)",
               Format("%.0f KiB", static_cast<double>(plain.peakKiB)), "", "under 4096 KiB");
}

}  // namespace

int main(int argc, char** argv) {
    const bool pagesAlone = argc == 2 && std::string(argv[1]) == "--pages";
    std::vector<int> sizes;
    for (int i = 1; i < argc && !pagesAlone; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {100'000, 1'000'000};
    const qsl::test::StationDir scratch;
    const fs::path dir = scratch.path();

    kTable.Head();
    if (!pagesAlone) {
        for (const int records : sizes) {
            if (records > 0) ListFigures(dir, records);  // 0: the label runs and confirms alone
        }
        PrintRunFigures(dir);
        ConfirmFigures(dir);
    }
    PageRunFigures(dir);
    return 0;
}
