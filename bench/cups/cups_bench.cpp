// SPDX-License-Identifier: GPL-3.0-or-later
// Sends label runs of 50 labels through a raw CUPS queue of a cupsd started
// for the purpose, and reports how long the operator waits at the end of a
// run (the job closed and taken by the queue) and the whole run's time, as
// a row of the README's performance table.
// Needs root, as the test server does.
//
//   build/bench/cups/bench_cups [RUNS]   (default 20)

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cups/cups_server.h"
#include "printer/cups_printer.h"
#include "shared/figure_table.h"
#include "support/label_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

// 50 labels of the worked example's size: six lines, 209 bytes each.
std::string LabelRun() {
    std::string bytes(qsl::test::kPrinterSetUp);
    const std::string label =
        qsl::test::LabelBytes({"Q1XYZ", "03-III-89", "14.205", "SSB", "1423", "59", qsl::test::kDefaultPhrases[0]});
    for (int i = 0; i < 50; ++i) bytes += label;
    return bytes;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (!qsl::test::CupsServer::CanRun()) {
        std::fputs("bench_cups: needs root and cupsd, as the test server does\n", stderr);
        return 1;
    }
    qsl::test::CupsServer server;
    cupsSetServer(server.socket().c_str());
    server.AddRawQueue("bench");
    const std::string run = LabelRun();

    std::vector<double> whole;
    qsl::CupsPrinter printer("bench", std::chrono::seconds(20));
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        printer.PrintDocument(run, qsl::DocumentFormat::Raw);
        whole.push_back(Ms(Clock::now() - start));
    }
    if (server.Printed("bench").size() != run.size() * static_cast<std::size_t>(runs)) {
        std::fputs("bench_cups: the queue did not print every byte\n", stderr);
        return 1;
    }
    double sum = 0;
    for (double x : whole) sum += x;
    const qsl::bench::FigureTable table("bench_cups");
    table.Head();
    table.Row(qsl::bench::Format("a 50-label run (%zu bytes) through a local raw CUPS queue, job made to job taken "
                                 "(the wait at the run's end), %d runs",
                                 run.size(), runs),
              qsl::bench::Format("%.1f ms mean, %.1f ms worst", sum / static_cast<double>(whole.size()),
                                 *std::max_element(whole.begin(), whole.end())));
    return 0;
}
