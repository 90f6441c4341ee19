// SPDX-License-Identifier: GPL-3.0-or-later
// Draws a run of six-line QSL labels on Avery L7160 sheets to a PDF file, as
// a program does it (the page library loaded with dlopen, the file saved
// whole), and beside it has glabels-3-batch (Debian's glabels) merge the same
// six lines from a tab-separated file onto the same product. Each run is a
// process of its own, timed from its start to its end; its peak memory is
// the ru_maxrss that wait4 gives for it (started with posix_spawn, so that
// nothing of the benchmark's own pages counts).
//
//   build/bench/sheets/bench_sheets [LABELS] [RUNS]   (defaults 1000 and 5)
//
// glabels-3-batch's document takes the template of Avery 7160 (which gLabels
// calls L7160 too) from the system's template file at run time.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "shared/figure_table.h"
#include "sheets/sheets_library.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kGlabels = "/usr/bin/glabels-3-batch";
constexpr const char* kTemplates = "/usr/share/libglabels-3.0/templates/avery-iso-templates.xml";

// The six lines of label `n`, as the strip prints them.
std::vector<std::string> LabelLines(int n) {
    char call[16];
    std::snprintf(call, sizeof call, "Q1X%04d", n);
    return {std::string("* *  ") + call + "  * *",
            "Confirming our two way SSB contact on 14.205 MHz. of",
            "03-III-89 at 1423 UTC.  Your signals were RST 59",
            "Rig - 100 W transceiver 3-element beam",
            "Please QSL - Thanks and 73! de Tom, Q9ABC",
            ""};
}

// The child's work: `labels` labels to `file` through the page library.
int DrawRun(int labels, const std::string& file) {
    const qsl::sheets::SheetsLibrary library;
    qsl::sheets::PageRun run;
    run.stock = *qsl::sheets::FindBuiltInStock("Avery L7160");
    for (int n = 0; n < labels; ++n) {
        qsl::sheets::PageLabel label;
        const std::vector<std::string> lines = LabelLines(n);
        for (std::size_t at = 0; at < lines.size(); ++at) label.lines.push_back({at == 0, lines[at]});
        run.labels.push_back(std::move(label));
    }
    std::string pdf;
    const qsl::sheets::PageReport report = library.DrawLabels(run, pdf);
    std::ofstream(file, std::ios::binary) << pdf;
    return report.labelsUsed == labels ? 0 : 1;
}

struct Measured {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs `argv` to its end, timing it and taking its peak memory.
Measured Measure(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    Measured measured;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        measured.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        measured.peakKiB = usage.ru_maxrss;
        measured.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return measured;
}

// A gLabels document that merges the six lines of each row of `data` onto
// the template of Avery 7160, in DejaVu Sans at 6 pt; nothing when the
// template file is not installed.
std::optional<std::string> GlabelsDocument(const std::string& data) {
    std::ifstream in(kTemplates);
    const std::string templates{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t start = templates.find("<Template brand=\"Avery\" part=\"7160\"");
    const std::size_t end = templates.find("</Template>", start);
    if (start == std::string::npos || end == std::string::npos) return std::nullopt;
    std::string fields;
    for (int field = 1; field <= 6; ++field)
        fields += (field > 1 ? "<NL/>" : "") + std::string("<Field name=\"") + std::to_string(field) + "\"/>";
    return "<?xml version=\"1.0\"?>\n<Glabels-document xmlns=\"http://glabels.org/xmlns/3.0/\">\n" +
           templates.substr(start, end + 11 - start) +
           "\n<Objects id=\"0\" rotate=\"False\">\n"
           "<Object-text x=\"5pt\" y=\"5pt\" w=\"171pt\" h=\"98pt\" justify=\"Left\" valign=\"Top\" "
           "auto_shrink=\"False\" a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\">\n"
           "<Span color=\"0x000000ff\" font_family=\"DejaVu Sans\" font_size=\"6\" font_weight=\"Regular\" "
           "font_italic=\"False\" line_spacing=\"1\">" +
           fields + "</Span>\n</Object-text>\n</Objects>\n<Merge type=\"Text/Tab\" src=\"" + data +
           "\"/>\n</Glabels-document>\n";
}

// The runs of one side as a cell of the table: the median time, the peak
// memory of the runs, the size of the PDF.
std::string Summary(std::vector<Measured> runs, const std::string& pdf) {
    std::sort(runs.begin(), runs.end(), [](const Measured& a, const Measured& b) { return a.seconds < b.seconds; });
    long peak = 0;
    bool ok = true;
    for (const Measured& run : runs) peak = std::max(peak, run.peakKiB), ok = ok && run.ok;
    std::error_code error;
    const auto size = std::filesystem::file_size(pdf, error);
    return qsl::bench::Format("%.3f s (fastest %.3f s), %.1f MiB peak, %.1f KiB of PDF%s",
                              runs[runs.size() / 2].seconds, runs.front().seconds, peak / 1024.0,
                              error ? 0.0 : size / 1024.0, ok ? "" : " (a run failed)");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--draw") return DrawRun(std::atoi(argv[2]), argv[3]);
    const int labels = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::string dir = (std::filesystem::temp_directory_path() / "qsl-bench-sheets-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) return 1;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::vector<Measured> ours;
    for (int run = 0; run < runs; ++run)
        ours.push_back(Measure({self, "--draw", std::to_string(labels), dir + "/qslprint.pdf"}));
    const std::string measured = Summary(ours, dir + "/qslprint.pdf");
    std::string peer = "`glabels-3-batch` not installed (glabels, glabels-data)";

    const std::string data = dir + "/labels.tsv";
    {
        std::ofstream out(data);
        for (int n = 0; n < labels; ++n) {
            const std::vector<std::string> lines = LabelLines(n);
            for (std::size_t at = 0; at < lines.size(); ++at) out << (at ? "\t" : "") << lines[at];
            out << "\n";
        }
    }
    const std::optional<std::string> document = GlabelsDocument(data);
    if (::access(kGlabels, X_OK) == 0 && document) {
        std::ofstream(dir + "/labels.glabels") << *document;
        std::vector<Measured> theirs;
        for (int run = 0; run < runs; ++run)
            theirs.push_back(Measure({kGlabels, "-o", dir + "/glabels.pdf", dir + "/labels.glabels"}));
        peer =
            "`glabels-3-batch` merging the same lines onto the same product: " + Summary(theirs, dir + "/glabels.pdf");
    }
    const qsl::bench::FigureTable table("bench_sheets");
    table.Head();
    table.Row(qsl::bench::Format("%d six-line labels on Avery L7160 (%d sheets) to a PDF through the page library, a "
                                 "process a run (median of %d)",
                                 labels, (labels + 20) / 21, runs),
              measured, peer, "under 1 s and 64 MiB, at most half of glabels' time");
    std::filesystem::remove_all(dir);
    return 0;
}
