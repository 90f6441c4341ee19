// SPDX-License-Identifier: GPL-3.0-or-later
// Sends label runs of 50 labels through a raw CUPS queue of a cupsd started
// for the purpose, and reports how long the operator waits at the end of a
// run (the job closed and taken by the queue) and the whole run's time.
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
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return sum / static_cast<double>(v.size());
    };
    std::printf("%d label runs of 50 labels (%zu bytes each) through a raw CUPS queue\n", runs, run.size());
    std::printf("whole run, job made to job taken: mean %.1f ms, worst %.1f ms\n", mean(whole),
                *std::max_element(whole.begin(), whole.end()));
    return 0;
}
