// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program printing through CUPS: LPT1 a link to "cups:QUEUE" in
// the station directory, a real cupsd behind it. A label run and each
// alignment grid arrive as one job each, byte for byte; the faults show the
// printer's messages on the bottom row and the menu comes back.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "cups/cups_server.h"
#include "e2e/station_fixture.h"
#include "support/run_command.h"
#include "text/color.h"

namespace qsl::e2e {
namespace {

// A job goes through the server before the program goes on: allow a loaded
// machine its time.
constexpr std::chrono::seconds kJobWait{30};

class CupsStation : public StationFixture {
protected:
    void SetUp() override {
        if (test::SharedCupsServer() == nullptr) GTEST_SKIP() << "a test cupsd needs root";
    }
    // The jobs the queue completed, one line each.
    static int CompletedJobs(const std::string& queue) {
        const test::CommandResult result = test::RunCommand({"/usr/bin/env", "lpstat", "-W", "completed", "-o", queue});
        int lines = 0;
        std::istringstream text(result.out);
        for (std::string line; std::getline(text, line);) ++lines;
        return lines;
    }
};

TEST_F(CupsStation, LabelRunIsOneJobByteForByte) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("e2elabels");
    LinkPrinter("cups:e2elabels");
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));
    run.Send(ContactKeys("Q1XYZ", "1423", "59", 'P', 'Y') + ContactKeys("Q2ABC", "1430", "57", 'T', 'Y') + "P\r");
    ASSERT_TRUE(WaitForMenu(run, kJobWait)) << Dump(run);
    const std::string expected = std::string(kPrinterSetUp) +
                                 LabelBytes({"Q1XYZ", "03-III-89", "14.205", "SSB", "1423", "59", kDefaultPhrases[0]}) +
                                 LabelBytes({"Q2ABC", "03-III-89", "14.205", "SSB", "1430", "57", kDefaultPhrases[1]});
    EXPECT_EQ(server.Printed("e2elabels"), expected);
    EXPECT_EQ(CompletedJobs("e2elabels"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cups:e2elabels"));
}

TEST_F(CupsStation, EachAlignmentGridIsAJobOfItsOwn) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("e2egrid");
    LinkPrinter("cups:e2egrid");
    std::string grid;
    for (int row = 0; row < 5; ++row) grid += std::string(35, 'X') + "\r\n";
    grid += "\r\n";

    PtyProgram& run = StartAtMenu();
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment (Y/[N]) ? ")) << Dump(run);
    run.Send("y\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 25, "Run Alignment Again (Y/[N]) ? ", kJobWait)) << Dump(run);
    // Printed while the program asks again, not when it ends.
    EXPECT_EQ(server.Printed("e2egrid"), grid);
    run.Send("Y\rN\r");
    ASSERT_TRUE(WaitForMenu(run, kJobWait)) << Dump(run);
    EXPECT_EQ(server.Printed("e2egrid"), grid + grid);
    EXPECT_EQ(CompletedJobs("e2egrid"), 2);
}

struct ProgramFault {
    const char* name;
    const char* link;   // LPT1's target
    const char* setUp;  // "", "stop", "fail"
    const char* message;
};

void PrintTo(const ProgramFault& c, std::ostream* os) { *os << c.name; }

class CupsStationFaults : public CupsStation, public ::testing::WithParamInterface<ProgramFault> {};

TEST_P(CupsStationFaults, ShowTheMessageThenTheMenu) {
    const ProgramFault& c = GetParam();
    test::CupsServer& server = *test::SharedCupsServer();
    const std::string queue = std::string(c.link).substr(5);
    if (std::string(c.setUp) == "stop") {
        server.AddRawQueue(queue);
        server.Run("cupsdisable", {queue});
    }
    if (std::string(c.setUp) == "fail") server.AddRawQueue(queue, true, "abort-job");
    LinkPrinter(c.link);

    PtyProgram& run = StartAtMenu();
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment")) << Dump(run);
    run.Send("y\r");
    const std::string message = std::string(c.message) + " - press any key";
    ASSERT_TRUE(run.WaitForTextAt(25, 1, message, kJobWait)) << Dump(run);
    EXPECT_EQ(run.screen().Foreground(25, 1), kWhite);
    EXPECT_EQ(run.screen().Background(25, 1), kRed);
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run, kJobWait)) << Dump(run);
    EXPECT_TRUE(server.WaitIdle());
}

INSTANTIATE_TEST_SUITE_P(Queues, CupsStationFaults,
                         ::testing::Values(ProgramFault{"no_such_queue", "cups:e2enosuch", "", "Device unavailable"},
                                           ProgramFault{"no_default_destination", "cups:", "", "Device unavailable"},
                                           ProgramFault{"queue_stopped", "cups:e2estopped", "stop", "Device timeout"},
                                           ProgramFault{"job_fails", "cups:e2efails", "fail", "Device fault"}),
                         [](const ::testing::TestParamInfo<ProgramFault>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qsl::e2e
