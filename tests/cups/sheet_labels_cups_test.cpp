// SPDX-License-Identifier: GPL-3.0-or-later
// The labels of the sheet in the station's printer as runs through CUPS take
// them, with the real qsladif and a cupsd of the test's own: a run takes its
// labels with its contacts, before a byte goes to the printer, so that two
// runs at once print on labels of their own, a run stopped while its job
// prints leaves the next free label past that job's labels, and a job that
// printed nothing gives its labels back.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "adif/adif.h"
#include "cups/cups_server.h"
#include "e2e/station_fixture.h"
#include "support/pdf_text.h"
#include "support/run_command.h"
#include "support/sheet_grid.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;
using test::kAveryL7160;

// One contact a call, on the 20th of December 2026.
std::string Log(const std::vector<std::string>& calls) {
    std::string log = "<EOH>\n";
    int minute = 10;
    for (const std::string& call : calls)
        log += "<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>20261220 <TIME_ON:4>18" +
               std::to_string(minute++) + " <MODE:3>FT8 <FREQ:6>14.074 <EOR>\n";
    return log;
}

// The PDF documents of a queue's jobs, in the order printed.
std::vector<std::string> Documents(const std::string& printed) {
    std::vector<std::string> documents;
    for (std::size_t at = printed.find("%PDF-"); at != std::string::npos;) {
        const std::size_t next = printed.find("%PDF-", at + 1);
        documents.push_back(printed.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return documents;
}

// The sheet positions of the calls in a PDF of L7160 labels.
std::vector<int> Positions(const std::string& pdf, const std::vector<std::string>& calls) {
    const test::PdfText text = test::ReadPdfText(pdf);
    std::vector<int> positions;
    for (const std::string& call : calls) {
        const std::vector<test::PdfWord> found = text.Find(call);
        positions.push_back(found.size() == 1 ? kAveryL7160.PositionOf(found[0]) : 0);
    }
    return positions;
}

std::size_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::size_t>(size);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds wait = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class SheetLabelsCups : public StationFixture {
protected:
    void SetUp() override {
        if (test::SharedCupsServer() == nullptr) GTEST_SKIP() << "a test cupsd needs root";
        dir.Write("INFO.DTA", kTomProfileLine);
        dir.Write("qslprint.conf", "stock = Avery L7160\n");
        dir.Write("NEXTLABEL.DTA", "3 Avery L7160\n");
    }
    test::CommandResult Qsladif(const std::string& arguments) const {
        return test::RunCommand({"/bin/sh", "-c", "exec '" QSLADIF_BINARY "' " + arguments}, dir.path().string());
    }
    // A fresh journal and sheet at label 3, and a qsladif run of three
    // contacts that `signal` stops once its job reached the printer's
    // backend (which appends to `out`).
    void StopWhilePrinting(const std::string& out, int signal) {
        dir.Remove("PENDING.ADI");
        dir.Remove("PRINTED.ADI");
        dir.Write("NEXTLABEL.DTA", "3 Avery L7160\n");
        dir.Write("first.adi", Log({"Q1AAA", "Q1AAB", "Q1AAC"}));
        ProgramOptions options;
        options.program = QSLADIF_BINARY;
        options.arguments = {"first.adi"};
        options.workDir = dir.path().string();
        PtyProgram& run = Start(options);
        ASSERT_TRUE(WaitFor([&] { return FileSize(out) > 0; }));
        run.Signal(signal);
        ASSERT_TRUE(run.WaitExit(20s));
    }
};

// Two runs one after the other through a slow queue, the first still
// printing as the second starts: each on labels of its own.
TEST_F(SheetLabelsCups, TwoRunsAtOnceTakeLabelsOfTheirOwn) {
    test::CupsServer& server = *test::SharedCupsServer();
    const std::string out = server.AddHangingQueue("sheetpair");
    LinkPrinter("cups:sheetpair");
    dir.Write("first.adi", Log({"Q1AAA", "Q1AAB", "Q1AAC"}));
    dir.Write("second.adi", Log({"Q2BBA", "Q2BBB"}));

    test::CommandResult first, second;
    std::thread firstRun([&] { first = Qsladif("first.adi"); });
    const bool firstSent = WaitFor([&] { return FileSize(out) > 0; });
    std::thread secondRun([&] { second = Qsladif("second.adi"); });
    // The second job waits behind the first, whole on the server.
    const bool secondSent = WaitFor([&] {
        int queued = 0;
        if (dir.Exists("PENDING.ADI"))
            for (const adif::Record& record : adif::Read(dir.Read("PENDING.ADI")).records)
                queued += record.Get("APP_QSLPRINT_JOB").starts_with("cups:") ? 1 : 0;
        return queued == 5;
    });
    server.Release("sheetpair");
    firstRun.join();
    secondRun.join();
    ASSERT_TRUE(firstSent && secondSent);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;

    const std::vector<std::string> documents = Documents(server.Printed("sheetpair"));
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(Positions(documents[0], {"Q1AAA", "Q1AAB", "Q1AAC"}), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Positions(documents[1], {"Q2BBA", "Q2BBB"}), (std::vector<int>{6, 7}));
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "8 Avery L7160\n");
}

// A run stopped from outside (a kill, a SIGTERM, a Ctrl+C) once the printer
// has its job: the job prints, and the next run starts after its labels.
TEST_F(SheetLabelsCups, ARunStoppedWhileItsJobPrintsLeavesTheSheetPastIt) {
    test::CupsServer& server = *test::SharedCupsServer();
    for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        const std::string queue = std::string("sheetstop") + sigabbrev_np(signal);
        const std::string out = server.AddHangingQueue(queue);
        LinkPrinter("cups:" + queue);
        ASSERT_NO_FATAL_FAILURE(StopWhilePrinting(out, signal));
        EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "6 Avery L7160\n");

        server.Release(queue);
        ASSERT_TRUE(server.WaitIdle());
        dir.Write("second.adi", Log({"Q2BBA"}));
        const test::CommandResult second = Qsladif("second.adi");
        EXPECT_EQ(second.status, 0) << second.err;
        const std::vector<std::string> documents = Documents(server.Printed(queue));
        ASSERT_EQ(documents.size(), 2u);
        EXPECT_EQ(Positions(documents[1], {"Q2BBA"}), std::vector<int>{6});
        EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "7 Avery L7160\n");
    }
}

// A job that fails prints nothing: its labels are the sheet's again, unless
// a later run took labels after them.
TEST_F(SheetLabelsCups, AJobThatPrintedNothingGivesItsLabelsBack) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("sheetfail", true);
    LinkPrinter("cups:sheetfail");
    dir.Write("first.adi", Log({"Q1AAA", "Q1AAB"}));
    const test::CommandResult failed = Qsladif("first.adi");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("Device fault"), std::string::npos) << failed.err;
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "3 Avery L7160\n");
}

// A job left to CUPS and cancelled later printed nothing: the run that
// learns of it gives its labels back, unless a run took labels after them.
TEST_F(SheetLabelsCups, AJobCancelledLaterGivesItsLabelsBackIfNoneWereTakenAfter) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("sheetnext");
    for (const bool takenAfter : {false, true}) {
        SCOPED_TRACE(takenAfter ? "labels taken after the job" : "no labels taken after it");
        const std::string queue = takenAfter ? "sheetlater2" : "sheetlater1";
        const std::string out = server.AddHangingQueue(queue);
        LinkPrinter("cups:" + queue);
        ASSERT_NO_FATAL_FAILURE(StopWhilePrinting(out, SIGKILL));
        EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "6 Avery L7160\n");
        if (takenAfter) {
            LinkPrinter("cups:sheetnext");
            dir.Write("second.adi", Log({"Q2BBA"}));
            EXPECT_EQ(Qsladif("second.adi").status, 0);
            EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "7 Avery L7160\n");
        }
        server.Run("cancel", {"-a", queue});
        server.Release(queue);
        ASSERT_TRUE(server.WaitIdle());
        LinkPrinter("cups:sheetnext");
        dir.Write("third.adi", Log({"Q3CCA"}));
        const test::CommandResult third = Qsladif("third.adi");
        EXPECT_EQ(third.status, 0) << third.err;
        EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), takenAfter ? "8 Avery L7160\n" : "4 Avery L7160\n");
        // The contacts of the cancelled job are pending again, without its labels.
        EXPECT_EQ(dir.Read("PENDING.ADI").find("APP_QSLPRINT_JOB"), std::string::npos);
    }
}

// A NEXTLABEL.DTA that cannot be kept is found before a byte is sent, and
// named as the station's file, not as the printer.
TEST_F(SheetLabelsCups, ANextLabelFileThatCannotBeKeptStopsTheRunBeforeItPrints) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("sheetkept");
    LinkPrinter("cups:sheetkept");
    dir.Write("first.adi", Log({"Q1AAA"}));
    dir.Write("NEXTLABEL.DTA", "not a next label\n");
    const test::CommandResult refused = Qsladif("first.adi");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.find("printer:"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("NEXTLABEL.DTA: not a next-label file"), std::string::npos) << refused.err;
    EXPECT_TRUE(server.WaitIdle());
    EXPECT_EQ(server.Printed("sheetkept"), "");
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
}

}  // namespace
}  // namespace qsl::e2e
