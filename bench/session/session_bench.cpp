// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one scripted session of the whole program: start-up, a batch of 50
// contacts, the labels printed, the profile editor, and the exit. First
// in-process, through the real renderer, with a terminal that only counts
// bytes and a printer that only counts bytes, to weigh the terminal output
// against a minimal drawing of the same changes and to time each key; then
// the real binary in a pseudo-terminal, for the time to its first output,
// its peak memory (at the first prompt, over the whole session, and what
// the strip run adds), beside ncursesw's peer drawing the seven pictures,
// and the CPU it uses while waiting at the menu. It prints the rows of the
// README's performance table.
//
//   bench_session [SESSIONS] [IDLE_SECONDS]     (defaults 20 and 10)

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/renderer.h"
#include "console/screen_image.h"
#include "picture_names.h"
#include "qslprint/program.h"
#include "shared/figure_table.h"
#include "shared/measured_run.h"
#include "shared/ncurses_peer_client.h"
#include "support/profile_line.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"
#include "text/cp437.h"

namespace {

using Clock = std::chrono::steady_clock;
using qsl::Cell;
using qsl::Key;
using qsl::bench::CpuNanoseconds;
using qsl::bench::SmallFileSyncMicros;
using qsl::bench::VoluntarySwitches;
using qsl::pty::PtyProgram;

// The operator's keys for the whole session, as the terminal sends them.
std::string SessionKeys() {
    std::string keys = "1\r03-III-89\r14.205\rSSB\r";
    for (int n = 1; n <= qsl::ContactBatch::kSlots; ++n) {
        keys += "DL" + std::to_string(n) + "ABC\r" + std::to_string(1200 + n) + "\r599\r";
        keys += n % 2 ? "P" : "T";
        keys += "Y";
    }
    keys += "Y\r";                                               // batch full: print the labels
    keys += "2\rN\rJohn\rC\rQ9XYZ\rR\rNew rig\rA\rDipole\rG\r";  // the profile editor
    keys += "99\ry";                                             // exit and farewell
    return keys;
}

// ---------------------------------------------------------------------------
// The minimal drawing of a frame
// ---------------------------------------------------------------------------

// Bytes of the shortest SGR that turns pen `from` (none: unknown) into one
// that draws `cell`; only the parts that differ are named.
std::size_t SgrBytes(std::optional<std::uint8_t> from, std::uint8_t to, bool blank) {
    std::size_t codes = 0;
    std::size_t count = 0;
    auto add = [&](std::size_t digits) {
        codes += digits;
        ++count;
    };
    const bool fgBlinkMatter = !blank;
    if (!from) {
        add(2);                     // background
        if (fgBlinkMatter) add(2);  // foreground
        if (fgBlinkMatter && (to & 0x80)) add(1);
    } else {
        if ((*from & 0x70) != (to & 0x70)) add(2);
        if (fgBlinkMatter && (*from & 0x0F) != (to & 0x0F)) add(2);
        if (fgBlinkMatter && (*from & 0x80) != (to & 0x80)) add((to & 0x80) ? 1 : 2);
    }
    if (count == 0) return 0;
    return 3 + codes + (count - 1);  // ESC [ codes ; ... m
}

bool Blank(std::uint8_t ch) {
    const char32_t glyph = qsl::cp437::CodePoint(ch);
    return glyph == U' ' || glyph == U'\u00A0';
}

bool SameLook(Cell a, Cell b) {
    if (qsl::cp437::CodePoint(a.ch) != qsl::cp437::CodePoint(b.ch)) return false;
    return a.attr == b.attr || (Blank(a.ch) && (a.attr & 0x70) == (b.attr & 0x70));
}

std::size_t Digits(int n) { return n >= 10 ? 2 : 1; }

// The cheapest cursor move from (r0, c0) (0: unknown) to (r, c): an absolute
// position, a relative step, or, along the same row, the gap's glyphs again.
std::size_t MoveBytes(int r0, int c0, int r, int c, std::size_t gapGlyphBytes) {
    if (r0 == r && c0 == c) return 0;
    std::size_t best = 3 + Digits(r) + (c == 1 ? 0 : 1 + Digits(c));  // ESC [ r ; c H
    if (r0 == 0) return best;
    std::size_t relative = 0;
    if (r != r0)
        relative += std::abs(r - r0) <= 2 ? static_cast<std::size_t>(std::abs(r - r0)) : 3 + Digits(std::abs(r - r0));
    if (c != c0) relative += c == 1 ? 1 : 2 + (std::abs(c - c0) == 1 ? 1 : Digits(std::abs(c - c0)) + 1);
    best = std::min(best, relative);
    if (r == r0 && c > c0) best = std::min(best, gapGlyphBytes);
    return best;
}

// A lower bound for the bytes that bring the terminal from `before` to
// `screen`: the UTF-8 glyphs of the cells that look different, one cursor
// move (the cheapest kind) before each run of them, an SGR naming only the
// colours that change whenever the pen no longer fits, the cursor's final
// place, shape and visibility, and the beeps. A first frame adds one erase.
class MinimalDrawing {
public:
    std::size_t Frame(const qsl::Screen& screen, int beeps) {
        std::size_t bytes = static_cast<std::size_t>(beeps);
        if (!known_) {
            bytes += 4;  // ESC [ 2 J, after a pen of black background
            bytes += SgrBytes(std::nullopt, 0x07, true);
            pen_ = 0x07;
            cells_.fill(Cell{' ', 0x07});
            known_ = true;
        }
        for (int row = 1; row <= qsl::kRows; ++row) {
            std::size_t gap = 0;  // glyph bytes of the unchanged cells since the cursor
            for (int column = 1; column <= qsl::kColumns; ++column) {
                Cell& shown = cells_[Index(row, column)];
                const Cell wanted = screen.At(row, column);
                if (SameLook(shown, wanted)) {
                    if (row == cursorRow_ && column >= cursorColumn_) gap += qsl::cp437::ToUtf8(shown.ch).size();
                    continue;
                }
                bytes += MoveBytes(cursorRow_, cursorColumn_, row, column, gap);
                gap = 0;
                const bool blank = Blank(wanted.ch);
                bytes += SgrBytes(pen_, wanted.attr, blank);
                if (!blank || !pen_ || (*pen_ & 0x70) != (wanted.attr & 0x70)) {
                    pen_ =
                        blank && pen_ ? static_cast<std::uint8_t>((*pen_ & 0x8F) | (wanted.attr & 0x70)) : wanted.attr;
                }
                bytes += qsl::cp437::ToUtf8(wanted.ch).size();
                shown = Cell{wanted.ch, *pen_};
                cursorRow_ = row;
                cursorColumn_ = std::min(column + 1, qsl::kColumns);
            }
        }
        if (screen.cursorVisible()) {
            bytes += MoveBytes(cursorRow_, cursorColumn_, screen.cursorRow(),
                               std::min(screen.cursorColumn(), qsl::kColumns), SIZE_MAX);
            cursorRow_ = screen.cursorRow();
            cursorColumn_ = std::min(screen.cursorColumn(), qsl::kColumns);
            if (shape_ != screen.cursorShape()) bytes += 5;  // ESC [ n SP q
            if (visible_ != true) bytes += 6;                // ESC [ ? 25 h
            shape_ = screen.cursorShape();
            visible_ = true;
        } else {
            if (visible_ != false) bytes += 6;
            visible_ = false;
        }
        return bytes;
    }

private:
    static std::size_t Index(int row, int column) {
        return static_cast<std::size_t>((row - 1) * qsl::kColumns + (column - 1));
    }

    bool known_ = false;
    std::array<Cell, qsl::kRows * qsl::kColumns> cells_{};
    std::optional<std::uint8_t> pen_;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    std::optional<qsl::CursorShape> shape_;
    std::optional<bool> visible_;
};

// ---------------------------------------------------------------------------
// In-process: the program logic with a counting terminal and printer
// ---------------------------------------------------------------------------

struct ScriptEnded {};

// A terminal that renders every frame, counts its bytes, and times the
// program's work for each key from one key's delivery to the next wait.
class CountingTerminal : public qsl::ConsoleIo {
public:
    explicit CountingTerminal(const std::string& keys) : perKey(keys.size()), keys_(keys) {}

    Key ReadKey(qsl::Screen& screen) override {
        const Clock::time_point entered = Clock::now();
        Draw(screen, entered);
        if (next_ == keys_.size()) throw ScriptEnded{};
        lastReturn_ = Clock::now();
        return Key::Char(static_cast<std::uint8_t>(keys_[next_++]));
    }
    void Pause(qsl::Screen& screen, int) override { Draw(screen, Clock::now()); }
    void DiscardKeys() override {}

    std::size_t keysRead() const { return next_; }
    long long terminalBytes = 0;
    long long minimalBytes = 0;
    long frames = 0;
    Clock::duration keyWork{};
    std::vector<Clock::duration> perKey;  // the work each key of the script took
    std::optional<Clock::time_point> firstFrame;

private:
    // Renders as the real terminal does before it waits; the minimal drawing
    // is worked out afterwards, outside the timed part.
    void Draw(qsl::Screen& screen, Clock::time_point entered) {
        const int beeps = screen.TakeBeeps();
        terminalBytes += static_cast<long long>(qsl::Render(shown_, screen, beeps).size());
        const Clock::time_point rendered = Clock::now();
        if (!firstFrame) firstFrame = rendered;
        if (lastReturn_) {
            const Clock::duration work = (entered - *lastReturn_) + (rendered - entered);
            keyWork += work;
            Clock::duration& slowest = perKey[next_ - 1];
            slowest = std::max(slowest, work);
            lastReturn_.reset();
        }
        minimalBytes += static_cast<long long>(minimal_.Frame(screen, beeps));
        ++frames;
    }

    const std::string& keys_;
    std::size_t next_ = 0;
    std::optional<Clock::time_point> lastReturn_;
    qsl::TerminalFrame shown_;
    MinimalDrawing minimal_;
};

class CountingPrinter : public qsl::PrinterDevice {
public:
    qsl::JobEnd PrintDocument(std::string_view document, qsl::DocumentFormat, std::string_view = {}) override {
        bytes += static_cast<long long>(document.size());
        return qsl::JobEnd::Delivered;
    }
    long long bytes = 0;
};

struct SessionFigures {
    long long terminalBytes = 0;
    long long minimalBytes = 0;
    long long printerBytes = 0;
    long frames = 0;
    std::size_t keys = 0;
    double firstFrameMs = 0;
    Clock::duration keyWork{};
    std::vector<Clock::duration> perKey;
};

SessionFigures RunSessionInProcess(const std::string& keys) {
    std::ofstream("INFO.DTA", std::ios::binary) << qsl::test::kTomProfileLine;
    const Clock::time_point start = Clock::now();
    CountingTerminal terminal(keys);
    qsl::TextConsole console(terminal);
    CountingPrinter device;
    qsl::Program program(console, device);
    try {
        program.Run();
    } catch (const ScriptEnded&) {
        std::fprintf(stderr, "bench_session: the session did not reach the farewell\n");
        std::exit(1);
    }
    if (terminal.keysRead() != keys.size()) {
        std::fprintf(stderr, "bench_session: the program ended before the script did\n");
        std::exit(1);
    }
    SessionFigures f;
    f.terminalBytes = terminal.terminalBytes;
    f.minimalBytes = terminal.minimalBytes;
    f.printerBytes = device.bytes;
    f.frames = terminal.frames;
    f.keys = terminal.keysRead();
    f.firstFrameMs = std::chrono::duration<double, std::milli>(*terminal.firstFrame - start).count();
    f.keyWork = terminal.keyWork;
    f.perKey = terminal.perKey;
    return f;
}

// ---------------------------------------------------------------------------
// The real binary in a pseudo-terminal
// ---------------------------------------------------------------------------

struct BinaryFigures {
    std::optional<double> firstOutputMs;
    std::optional<long> peakKiB;          // over the whole session
    std::optional<long> firstPromptKiB;   // the peak when the menu first shows
    std::optional<long> stripRunKiB;      // what the print at the batch-full question adds to the peak
    std::optional<long> stripRunFileKiB;  // of that, pages of the program's and its libraries' files first used
    std::size_t terminalBytes = 0;
    long long idleCpuNs = -1;
    long long cpuBeforeIdleNs = -1;  // what start-up and the menu had used, as a check of the clock
    long idleWakeups = -1;
};

// The keys of the session before the print at the batch-full question.
std::size_t PrintKeyAt(const std::string& keys) { return keys.find("Y\r2\r"); }

BinaryFigures RunBinary(const qsl::test::ProgramStation& station, const std::string& keys, int idleSeconds) {
    using namespace std::chrono_literals;
    // Pause steps of 0: no title pause.
    const qsl::pty::ProgramOptions options = qsl::bench::Measured(station.Options(0us));
    BinaryFigures f;
    {
        station.dir.Write("INFO.DTA", qsl::test::kTomProfileLine);
        station.dir.Write("LPT1", "");
        PtyProgram run(options);
        // Raw mode is on before the first byte comes out; keys typed earlier
        // would meet the pty's line discipline instead.
        run.WaitUntil([&] { return run.FirstOutputMs().has_value(); }, 10s);
        f.firstOutputMs = run.FirstOutputMs();
        if (run.WaitForOutput(qsl::bench::kMenuPromptWords, 10s)) f.firstPromptKiB = run.highWaterKiB();
        const std::size_t print = PrintKeyAt(keys);
        run.Send(keys.substr(0, print));
        const bool full = run.WaitForOutput("BATCH IS FULL", 20s);
        run.PumpFor(100ms);
        const long beforePrint = run.highWaterKiB();
        const long filesBeforePrint = qsl::bench::StatusKiB(run.pid(), "RssFile:");
        const std::size_t menus = run.output().size();
        run.Send(keys.substr(print, 2));
        const bool printed = run.WaitUntil(
            [&] { return run.output().find(qsl::bench::kMenuPromptWords, menus) != std::string::npos; }, 20s);
        run.PumpFor(100ms);
        if (full && printed) {
            f.stripRunKiB = run.highWaterKiB() - beforePrint;
            f.stripRunFileKiB = qsl::bench::StatusKiB(run.pid(), "RssFile:") - filesBeforePrint;
        }
        run.Send(keys.substr(print + 2));
        const std::optional<qsl::pty::ExitStatus> end = run.WaitExit(60s);
        if (end && end->exited && end->code == 0 && run.highWaterKiB() > 0) f.peakKiB = run.highWaterKiB();
        f.terminalBytes = run.output().size();
    }
    if (idleSeconds > 0) {
        station.dir.Write("INFO.DTA", qsl::test::kTomProfileLine);
        PtyProgram run(options);
        if (run.WaitForOutput(qsl::bench::kMenuPromptWords, 10s)) {
            run.PumpFor(200ms);  // let the frame settle
            const long long cpuBefore = CpuNanoseconds(run.pid());
            const long switchesBefore = VoluntarySwitches(run.pid());
            run.PumpFor(std::chrono::seconds(idleSeconds));
            const long long cpuAfter = CpuNanoseconds(run.pid());
            if (cpuBefore >= 0 && cpuAfter >= 0) f.idleCpuNs = cpuAfter - cpuBefore;
            f.cpuBeforeIdleNs = cpuBefore;
            f.idleWakeups = VoluntarySwitches(run.pid()) - switchesBefore;
            run.Send("99\ry");
            run.WaitExit(10s);
        }
    }
    return f;
}

// qslprint's resident memory (VmRSS, KiB) back at the menu after each of
// `runs` page runs of one label to a PDF (a plain-file LPT1, Avery L7160).
std::vector<long> MemoryAfterPageRuns(int runs) {
    using namespace std::chrono_literals;
    const qsl::test::ProgramStation station;
    station.dir.Write("INFO.DTA", qsl::test::kTomProfileLine);
    station.dir.Write("LPT1", "");
    station.dir.Write("qslprint.conf", "stock = Avery L7160\n");
    PtyProgram run(qsl::bench::Measured(station.Options(0us)));
    std::vector<long> resident;
    if (!run.WaitForOutput(qsl::bench::kMenuPromptWords, 10s)) return resident;
    for (int i = 0; i < runs; ++i) {
        const std::size_t from = run.output().size();
        run.Send("1\r20-XII-26\r14.074\rFT8\rQ1AAA\r1830\r-10\rPYP\r");
        if (!run.WaitUntil([&] { return run.output().find(qsl::bench::kMenuPromptWords, from) != std::string::npos; },
                           20s))
            break;
        run.PumpFor(20ms);
        resident.push_back(qsl::bench::ResidentKiB(run.pid()));
    }
    run.Send("99\ry");
    run.WaitExit(10s);
    return resident;
}

// The peak memory of ncursesw's peer (bench/console) drawing the seven
// pictures in a pty: the floor a curses program of the same screens has.
std::optional<long> NcursesPeerPeakKiB() {
    qsl::pty::ProgramOptions options;
    options.pauseStep = std::nullopt;
    options.emulateScreen = false;
    options.noteHighWater = true;
    qsl::bench::NcursesPeer peer(NCURSES_PEER_BINARY, "xterm-256color", options);
    if (!peer.running()) return std::nullopt;
    for (const char* name : qsl::pictures::kAll) {
        qsl::Screen picture;
        try {
            qsl::LoadScreenImageFile(picture, std::string(QSL_SCREENS_DIR) + "/" + name);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (!peer.Command(qsl::bench::NcursesPeer::Cells(picture))) return std::nullopt;
    }
    return peer.program().highWaterKiB();
}

// "A to B" of the figures (KiB) of several runs in MiB, or in KiB with
// `inKiB`; "A" when they agree.
std::string Range(std::vector<long> values, bool inKiB = false) {
    if (values.empty()) return "not measured";
    std::sort(values.begin(), values.end());
    const double scale = inKiB ? 1 : 1024;
    const char* unit = inKiB ? "KiB" : "MiB";
    const double low = static_cast<double>(values.front()) / scale, high = static_cast<double>(values.back()) / scale;
    const char* digits = inKiB ? "%.0f" : "%.2f";
    return values.front() == values.back()
               ? qsl::bench::Format(digits, low) + " " + unit
               : qsl::bench::Format(digits, low) + " to " + qsl::bench::Format(digits, high) + " " + unit;
}

// ---------------------------------------------------------------------------

// The keys of the script up to and including key `at`, as far back as the
// previous Enter, with Enter written as "\\r".
std::string Shown(const std::string& keys, std::size_t at) {
    std::size_t from = at;
    while (from > 0 && keys[from - 1] != '\r') --from;
    std::string text;
    for (std::size_t i = from; i <= at && i < keys.size(); ++i)
        text += keys[i] == '\r' ? std::string("\\r") : std::string(1, keys[i]);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 20;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    if (sessions < 1 || idleSeconds < 0) {
        std::fprintf(stderr, "usage: bench_session [SESSIONS] [IDLE_SECONDS]\n");
        return 2;
    }

    const qsl::test::ProgramStation station;

    const std::string keys = SessionKeys();
    SessionFigures first = RunSessionInProcess(keys);
    Clock::duration keyWork = first.keyWork;
    std::vector<Clock::duration> perKey = first.perKey;  // the slowest of all runs, key by key
    double firstFrameMs = first.firstFrameMs;
    for (int run = 1; run < sessions; ++run) {
        const SessionFigures again = RunSessionInProcess(keys);
        keyWork += again.keyWork;
        for (std::size_t i = 0; i < perKey.size(); ++i) perKey[i] = std::max(perKey[i], again.perKey[i]);
        firstFrameMs = std::min(firstFrameMs, again.firstFrameMs);
    }
    const double syncUs = SmallFileSyncMicros();
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);

    constexpr int kBinaryRuns = 3;
    std::vector<BinaryFigures> binaries;
    for (int run = 0; run < kBinaryRuns; ++run)
        binaries.push_back(RunBinary(station, keys, run == 0 ? idleSeconds : 0));
    const BinaryFigures& binary = binaries.front();
    std::vector<long> peaks, prompts, stripRuns, stripRunFiles;
    for (const BinaryFigures& each : binaries) {
        if (each.peakKiB) peaks.push_back(*each.peakKiB);
        if (each.firstPromptKiB) prompts.push_back(*each.firstPromptKiB);
        if (each.stripRunKiB) stripRuns.push_back(*each.stripRunKiB);
        if (each.stripRunFileKiB) stripRunFiles.push_back(*each.stripRunFileKiB);
    }
    const std::optional<long> peer = NcursesPeerPeakKiB();
    const std::string peerFigure =
        peer ? qsl::bench::Format("ncurses peer drawing the seven pictures %.2f MiB", static_cast<double>(*peer) / 1024)
             : std::string("ncurses peer did not run");

    const double ratio = static_cast<double>(first.terminalBytes) / static_cast<double>(first.minimalBytes);
    const double usPerKey =
        std::chrono::duration<double, std::micro>(keyWork).count() / (static_cast<double>(first.keys) * sessions);
    // The slowest key, and the slowest of the others, to tell one odd key from a slow program.
    std::vector<std::size_t> order(perKey.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return perKey[a] > perKey[b]; });
    auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    const double worstUs = micros(perKey[order[0]]);
    const double nextUs = micros(perKey[order[1]]);

    using qsl::bench::Format;
    const qsl::bench::FigureTable table("bench_session");
    std::printf(
        "Session: start-up, 50 contacts, labels printed, profile editor, exit: %zu keys, %ld frames, "
        "%lld printer bytes; %d in-process runs, %d runs of the binary\n",
        first.keys, first.frames, first.printerBytes, sessions, kBinaryRuns);
    std::printf(
        "Minimal drawing: per frame the UTF-8 glyphs of the cells that look different, the cheapest\n"
        "cursor move before each run of them, an SGR naming only the colours that change, the cursor's\n"
        "place, shape and visibility, the beeps, and one erase for the first frame.\n\n");
    table.Head();
    table.Row("qslprint peak memory, whole session (50 contacts, a strip run, profile, exit; VmHWM)",
              Range(peaks) + (peaks.size() == kBinaryRuns ? "" : " (a session did not end cleanly)"), peerFigure,
              "under 3.5 MiB in every run");
    table.Row("qslprint peak memory at the first prompt", Range(prompts), peerFigure, "at or under 3 MiB");
    table.Row("a strip run's added memory (the print at the batch-full question)",
              Range(stripRuns, true) + "; " + Range(stripRunFiles, true) +
                  " of it code and constants of the program and libc used there first",
              "", "under 100 KiB");
    const std::vector<long> afterPages = MemoryAfterPageRuns(100);
    if (afterPages.size() == 100) {
        table.Row("qslprint memory after page runs (VmRSS at the menu, 100 runs of one label to a PDF)",
                  Format("%.1f MiB after the first, %+ld KiB to the 20th, %+ld KiB from the 20th to the 100th",
                         afterPages.front() / 1024.0, afterPages[19] - afterPages.front(),
                         afterPages.back() - afterPages[19]),
                  "", "no growth over 100 runs");
    } else {
        table.Row("qslprint memory after page runs", Format("%zu of 100 runs ended", afterPages.size()), "",
                  "no growth over 100 runs");
    }
    table.Row("terminal bytes of the session (in-process)",
              Format("%lld, %.3f times the minimal drawing", first.terminalBytes, ratio),
              Format("minimal drawing %lld", first.minimalBytes), "at most 1.3 times");
    table.Row("processing per key (in-process)", Format("%.1f us mean, %.1f us worst", usPerKey, worstUs), "",
              "under 1 ms");
    table.Row("slowest key, and the next slowest",
              Format("\"%s\" (key %zu) %.1f us; \"%s\" (key %zu) %.1f us", Shown(keys, order[0]).c_str(), order[0],
                     worstUs, Shown(keys, order[1]).c_str(), order[1], nextUs),
              Format("one write and flush of a small file there %.1f us", syncUs), "under 1 ms");
    table.Row("first frame (in-process)", Format("%.3f ms", firstFrameMs), "", "at most 10 ms");
    table.Row("first output of qslprint in a pty",
              binary.firstOutputMs ? Format("%.3f ms", *binary.firstOutputMs) : std::string("none"), "",
              "at most 10 ms");
    table.Row("peak memory of this benchmark (ru_maxrss)", Format("%ld KiB", self.ru_maxrss));
    table.Row("terminal bytes of qslprint in the pty", Format("%zu", binary.terminalBytes));
    if (idleSeconds > 0)
        table.Row(Format("qslprint idle at the menu for %d s: CPU, wake-ups", idleSeconds),
                  Format("%.3f ms, %ld (%.3f ms used before)", static_cast<double>(binary.idleCpuNs) / 1e6,
                         binary.idleWakeups, static_cast<double>(binary.cpuBeforeIdleNs) / 1e6),
                  "", "0 ms, 0 wake-ups");
    return 0;
}
