// SPDX-License-Identifier: GPL-3.0-or-later
// A logger's cards marked sent when their CUPS job printed, with the real
// qsladif, a real QLog file and a cupsd of the test's own: at once for a
// job that completed, at a later run for one that CUPS printed after the
// run, never for one that CUPS gave up.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "cups/cups_server.h"
#include "e2e/station_fixture.h"
#include "loggers/logger_tables.h"
#include "support/run_command.h"

namespace qsl::e2e {
namespace {

class LoggerCupsStation : public StationFixture {
protected:
    void SetUp() override {
        if (test::SharedCupsServer() == nullptr) GTEST_SKIP() << "a test cupsd needs root";
        dir.Write("INFO.DTA", kTomProfileLine);
        test::MakeQlogFile(log(), {{.call = "DL1AB", .mark = "R"}, {.call = "G4XYZ", .mark = "Q"}});
    }
    std::string log() const { return (dir.path() / "qlog.db").string(); }
    test::CommandResult Qsladif(const std::string& arguments) const {
        return test::RunCommand({"/bin/sh", "-c", "'" QSLADIF_BINARY "' " + arguments}, dir.path().string());
    }
    std::string Marks() const { return test::SqliteQuery(log(), "SELECT qsl_sent FROM contacts ORDER BY id"); }
};

TEST_F(LoggerCupsStation, ACompletedJobMarksAtOnce) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("lraw");
    LinkPrinter("cups:lraw");
    const test::CommandResult run = Qsladif("qlog:qlog.db");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("2 cards marked sent in qlog:qlog.db"), std::string::npos) << run.err;
    EXPECT_EQ(Marks(), "Y\nY\n");
}

TEST_F(LoggerCupsStation, AJobThatPrintsAfterTheRunMarksAtTheNextRun) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddHangingQueue("lhang");
    LinkPrinter("cups:lhang");
    const test::CommandResult first = Qsladif("qlog:qlog.db");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("still printing"), std::string::npos) << first.err;
    EXPECT_EQ(Marks(), "R\nQ\n");
    server.Release("lhang");
    ASSERT_TRUE(server.WaitIdle());
    const test::CommandResult second = Qsladif("qlog:qlog.db");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("2 marks owed by earlier runs, made now"), std::string::npos) << second.err;
    EXPECT_EQ(Marks(), "Y\nY\n");
}

TEST_F(LoggerCupsStation, AJobCupsGaveUpMarksNothing) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("lfail", true);
    LinkPrinter("cups:lfail");
    const test::CommandResult run = Qsladif("qlog:qlog.db");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(Marks(), "R\nQ\n");
    // Nor later.
    server.AddRawQueue("lgood");
    LinkPrinter("cups:lgood");
    dir.Write("log.adi", "<CALL:4>W1AW <QSO_DATE:8>20261220 <EOR>\n");
    EXPECT_EQ(Qsladif("log.adi").status, 0);
    EXPECT_EQ(Marks(), "R\nQ\n");
}

}  // namespace
}  // namespace qsl::e2e
