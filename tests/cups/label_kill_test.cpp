// SPDX-License-Identifier: GPL-3.0-or-later
// Label runs under kills, a few rounds of them (cups/label_kills.h): after
// each, the contacts and the labels of the station agree with what reached
// the printer. QSL_KILL_SEED plays other rounds, QSL_KILL_ROUNDS more of
// them; bench_label_kills plays hundreds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "cups/cups_server.h"
#include "cups/label_kills.h"

namespace qsl::test {
namespace {

unsigned long FromEnvironment(const char* name, unsigned long otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : otherwise;
}

TEST(LabelKills, KilledRunsLeaveTheLabelsAndContactsInStep) {
    if (!CupsServer::CanRun()) GTEST_SKIP() << "a test cupsd needs root";
    CupsServer server;
    const auto seed = static_cast<std::uint32_t>(FromEnvironment("QSL_KILL_SEED", 20270105));
    const int rounds = static_cast<int>(FromEnvironment("QSL_KILL_ROUNDS", 60));
    const LabelKillFigures figures = RunLabelKills(server, rounds, seed);
    std::cout << Describe(figures);
    EXPECT_EQ(figures.rounds, rounds);
    EXPECT_TRUE(figures.faults.empty()) << Describe(figures);
}

}  // namespace
}  // namespace qsl::test
