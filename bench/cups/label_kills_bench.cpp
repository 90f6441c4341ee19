// SPDX-License-Identifier: GPL-3.0-or-later
// bench_label_kills [ROUNDS [SEED]]: label runs under kills (the test's
// rounds, tests/cups/label_kills.h), as many rounds as asked (default 300),
// from SEED or else a seed of its own, printed with the figures: the
// signals by program, printer and moment, the labels printed and left
// unused, what the next lock mended, and every fault with the seed that
// plays it again. Exit status 1 when a fault was found. Needs root (the
// tests' own cupsd).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "cups/cups_server.h"
#include "cups/label_kills.h"

int main(int argc, char** argv) {
    if (!qsl::test::CupsServer::CanRun()) {
        std::fputs("bench_label_kills: needs root and cupsd\n", stderr);
        return 2;
    }
    // The programs meet SIGINT as at a terminal, also when this runs in
    // the background of a shell, which ignores it there.
    std::signal(SIGINT, SIG_DFL);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    const auto seed =
        static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : std::random_device()());
    qsl::test::CupsServer server;
    const qsl::test::LabelKillFigures figures = qsl::test::RunLabelKills(server, rounds, seed);
    std::fputs(qsl::test::Describe(figures).c_str(), stdout);
    return figures.faults.empty() ? 0 : 1;
}
