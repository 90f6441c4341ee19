// SPDX-License-Identifier: GPL-3.0-or-later
// The printer's faults through CUPS as the real binaries meet them: a
// backend that fails under the retry-job policy (CUPS holds the job to try
// again minutes later) is a "Device fault" at once, with CUPS's reason, and
// its job is cancelled; a Ctrl+Break while qslprint waits for its job stops
// the program at once and leaves the job to print, as a kill would.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "cups/cups_server.h"
#include "e2e/station_fixture.h"
#include "support/run_command.h"

namespace qsl::e2e {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kLog =
    "<CALL:5>Q1XYZ <QSO_DATE:8>20261220 <TIME_ON:4>1830 <BAND:3>20m <MODE:3>FT8 <EOR>\n"
    "<CALL:4>Q2AB <QSO_DATE:8>20261220 <TIME_ON:4>1845 <BAND:3>40m <MODE:3>FT8 <EOR>\n";

// Well under the 20 s that a run waits for its job.
constexpr auto kPrompt = 10s;

class CupsPrinterFaults : public StationFixture {
protected:
    void SetUp() override {
        if (test::SharedCupsServer() == nullptr) GTEST_SKIP() << "a test cupsd needs root";
        dir.Write("INFO.DTA", kTomProfileLine);
        dir.Write("log.adi", kLog);
    }
    test::CommandResult Qsladif(const std::string& arguments) const {
        return test::RunCommand({"/bin/sh", "-c", "'" QSLADIF_BINARY "' " + arguments}, dir.path().string());
    }
    std::vector<adif::Record> Records(const std::string& name) const { return adif::Read(dir.Read(name)).records; }
};

TEST_F(CupsPrinterFaults, ABackendThatFailsUnderRetryJobIsADeviceFaultAtOnce) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("fretry", true, "retry-job");
    LinkPrinter("cups:fretry");

    const Clock::time_point start = Clock::now();
    const test::CommandResult run = Qsladif("log.adi");
    EXPECT_LT(Clock::now() - start, kPrompt);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qsladif: printer cups:fretry: Device fault: the test printer fails every job\n");
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    // The job is cancelled: nothing of the run prints minutes later.
    EXPECT_TRUE(server.WaitIdle());

    PtyProgram& program = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(program, "21-XII-26", "14.205", "SSB"));
    program.Send(ContactKeys("Q1AAA", "1423", "59") + "P\r");
    ASSERT_TRUE(program.WaitForTextAt(25, 1, "Device fault - press any key", kPrompt)) << Dump(program);
    EXPECT_TRUE(server.WaitIdle());
}

// Ctrl+Break (SIGINT) while the job prints: "*Break*" and the closing
// sequence at once; the contacts stay pending under the job's tag, and the
// next run records them once the job completed.
TEST_F(CupsPrinterFaults, ABreakWhileTheJobPrintsStopsAtOnceAndKeepsTheJob) {
    test::CupsServer& server = *test::SharedCupsServer();
    const std::string out = server.AddHangingQueue("fbreak");
    LinkPrinter("cups:fbreak");
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("Q1AAA", "1423", "59") + ContactKeys("Q2BBB", "1430", "57") + "P\r");
    ASSERT_TRUE(run.WaitUntil([&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; }))
        << Dump(run);
    run.Signal(SIGINT);
    ASSERT_TRUE(run.WaitForText("*Break*", kPrompt)) << Dump(run);
    ASSERT_TRUE(run.WaitForText("Hit any key to return to system", kPrompt)) << Dump(run);
    const std::optional<ExitStatus> status = run.PressUntilExit("z");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);

    const std::vector<adif::Record> pending = Records("PENDING.ADI");
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_TRUE(pending[0].Get("APP_QSLPRINT_JOB").starts_with("cups:fbreak:")) << pending[0].Get("APP_QSLPRINT_JOB");
    EXPECT_EQ(Records("PRINTED.ADI").size(), 0u) << dir.Read("PRINTED.ADI");

    server.Release("fbreak");
    ASSERT_TRUE(server.WaitIdle());
    const test::CommandResult next = Qsladif("PENDING.ADI");
    EXPECT_EQ(next.err,
              "qsladif: 2 contacts printed already, left out (--reprint prints them again)\n"
              "qsladif: no contact left to print, nothing printed\n");
    EXPECT_EQ(Records("PRINTED.ADI").size(), 2u);
}

}  // namespace
}  // namespace qsl::e2e
