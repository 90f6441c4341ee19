// SPDX-License-Identifier: GPL-3.0-or-later
// The journal and CUPS jobs that outlive their run, with the real binaries
// and a cupsd of the test's own: the contacts of a job that has not printed
// yet stay pending under the job's tag, no other run prints them meanwhile,
// and they are recorded as printed once CUPS says the job completed; a job
// that cupsd's end left to a backend of its own keeps them too; a program
// stopped while its job prints leaves them to the next save.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adif/adif.h"
#include "cups/cups_server.h"
#include "e2e/station_fixture.h"
#include "journal/station_journal.h"
#include "printer/cups_printer.h"
#include "support/run_command.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;

// A run waits 20 s for a job to print before it leaves it to CUPS.
constexpr auto kQueuedWait = 60s;

const std::string kLog =
    "<CALL:5>Q1XYZ <QSO_DATE:8>20261220 <TIME_ON:4>1830 <BAND:3>20m <MODE:3>FT8 <EOR>\n"
    "<CALL:4>Q2AB <QSO_DATE:8>20261220 <TIME_ON:4>1845 <BAND:3>40m <MODE:3>FT8 <EOR>\n";

class JournalCupsStation : public StationFixture {
protected:
    void SetUp() override {
        if (test::SharedCupsServer() == nullptr) GTEST_SKIP() << "a test cupsd needs root";
        dir.Write("INFO.DTA", kTomProfileLine);
    }
    test::CommandResult Qsladif(const std::string& arguments) const {
        return test::RunCommand({"/bin/sh", "-c", "'" QSLADIF_BINARY "' " + arguments}, dir.path().string());
    }
    std::vector<adif::Record> Records(const std::string& name) const { return adif::Read(dir.Read(name)).records; }
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> calls;
        for (const adif::Record& record : Records(name)) calls.push_back(record.Get("CALL"));
        return calls;
    }
    // The job tags that PENDING.ADI's records carry.
    std::vector<std::string> Jobs() const {
        std::vector<std::string> jobs;
        for (const adif::Record& record : Records("PENDING.ADI")) jobs.push_back(record.Get("APP_QSLPRINT_JOB"));
        return jobs;
    }
    static bool WaitFor(const std::function<bool()>& done, std::chrono::seconds wait = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // The run's job has reached the backend that writes to `out`.
    static bool JobReached(const std::string& out) {
        return WaitFor([&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; });
    }
    // qsladif printing log.adi in a terminal of its own.
    PtyProgram& StartQsladifRun() {
        ProgramOptions options;
        options.program = QSLADIF_BINARY;
        options.arguments = {"log.adi"};
        options.workDir = dir.path().string();
        options.pauseStep = std::nullopt;
        return Start(options);
    }
};

// A backend that keeps its job printing: the run leaves the job to CUPS,
// the contacts stay pending under its tag and a second run does not print
// them again; once the job completed, the next run records them.
TEST_F(JournalCupsStation, AJobStillPrintingKeepsItsContactsUntilItCompletes) {
    test::CupsServer& server = *test::SharedCupsServer();
    const std::string out = server.AddHangingQueue("jhang");
    LinkPrinter("cups:jhang");
    dir.Write("log.adi", kLog);
    const test::CommandResult first = Qsladif("log.adi");
    EXPECT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(first.err.starts_with("qsladif: 2 labels sent to cups:jhang:")) << first.err;
    EXPECT_TRUE(first.err.ends_with(", still printing: recorded as printed once CUPS says they are\n")) << first.err;
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0].starts_with("cups:jhang:") && jobs[1] == jobs[0]) << jobs[0];
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    const std::string printed = server.Printed("jhang");

    const test::CommandResult second = Qsladif("log.adi");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err,
              "qsladif: 2 contacts in a print job that is not over, left out\n"
              "qsladif: no contact left to print, nothing printed\n");
    EXPECT_EQ(server.Printed("jhang"), printed);

    server.Release("jhang");
    ASSERT_TRUE(server.WaitIdle());
    const test::CommandResult third = Qsladif("log.adi");
    EXPECT_EQ(third.err,
              "qsladif: 2 contacts printed already, left out (--reprint prints them again)\n"
              "qsladif: no contact left to print, nothing printed\n");
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1XYZ", "Q2AB"}));
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});
    EXPECT_EQ(server.Printed("jhang"), printed);
}

// cupsd dies while qslprint's job prints: the backend may still print it,
// so the contacts stay with the job, and no other run prints them.
TEST_F(JournalCupsStation, ACupsdKilledMidJobLeavesTheContactsWithTheJob) {
    test::CupsServer doomed;
    const std::string out = doomed.AddHangingQueue("jkill");
    LinkPrinter("cups:jkill");
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("Q1AAA", "1423", "59") + ContactKeys("Q2BBB", "1430", "57") + "P\r");
    ASSERT_TRUE(JobReached(out));
    doomed.Kill();
    ASSERT_TRUE(run.WaitForText("press any key", kQueuedWait)) << Dump(run);
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0].starts_with("cups:jkill:") && jobs[1] == jobs[0]) << jobs[0];
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);

    // The server cannot be asked: the job is still open for all we know.
    const test::CommandResult tool = Qsladif("PENDING.ADI");
    EXPECT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.err,
              "qsladif: 2 contacts in a print job that is not over, left out\n"
              "qsladif: no contact left to print, nothing printed\n");
    EXPECT_EQ(Jobs(), jobs);
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    doomed.Release("jkill");
}

// qslprint stopped from outside while its job prints: the contacts stay
// pending under the job's tag, and the next confirm records them once the
// job completed.
TEST_F(JournalCupsStation, AStopWhileTheJobPrintsLeavesTheContactsToTheNextSave) {
    test::CupsServer& server = *test::SharedCupsServer();
    const std::string out = server.AddHangingQueue("jstop");
    LinkPrinter("cups:jstop");
    {
        PtyProgram& run = StartAtMenu();
        ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
        run.Send(ContactKeys("Q1AAA", "1423", "59") + ContactKeys("Q2BBB", "1430", "57") + "P\r");
        ASSERT_TRUE(JobReached(out));
        run.Signal(SIGTERM);
        ASSERT_TRUE(run.WaitExit(10s));
    }
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0].starts_with("cups:jstop:")) << jobs[0];
    server.Release("jstop");
    ASSERT_TRUE(server.WaitIdle());

    PtyProgram& next = Start();
    ASSERT_TRUE(WaitForMenu(next)) << Dump(next);
    ASSERT_NO_FATAL_FAILURE(StartBatch(next, "21-XII-26", "14.205", "SSB"));
    next.Send(ContactKeys("Q3CCC", "1501", "599"));
    ASSERT_TRUE(next.WaitUntil([&] { return Calls("PRINTED.ADI").size() == 2 && Calls("PENDING.ADI").size() == 1; }))
        << Dump(next);
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{"Q3CCC"});
}

// qsladif asks about the print jobs of earlier runs without the journal's
// lock: with cupsd stopped, so that each question waits out its time,
// another program takes the lock at once meanwhile.
TEST_F(JournalCupsStation, NoProgramHoldsTheLockWhileItWaitsOnCups) {
    test::CupsServer frozen;
    std::string pending = "<EOH>\r\n";
    for (int job = 1; job <= 6; ++job) {
        const std::string call = "Q" + std::to_string(job) + "AAA";
        const std::string tag = "cups:jfrozen:" + std::to_string(job);
        pending += "<CALL:5>" + call + " <QSO_DATE:8>20261220 <TIME_ON:4>18" + std::to_string(job) +
                   "0 <BAND:3>20m <MODE:3>FT8 <APP_QSLPRINT_JOB:" + std::to_string(tag.size()) + ">" + tag +
                   " <EOR>\r\n";
    }
    dir.Write("PENDING.ADI", pending);
    frozen.Freeze();
    std::future<test::CommandResult> settling = std::async(std::launch::async, [&] { return Qsladif("PENDING.ADI"); });
    ASSERT_TRUE(WaitFor([&] { return dir.Exists("JOURNAL.LCK"); }));
    std::this_thread::sleep_for(1s);

    JournalOptions options;
    options.directory = dir.path().string();
    options.lockWait = 3s;
    Journal journal(options);
    bool locked = false;
    try {
        const Journal::Session session = journal.Lock();
        locked = true;
    } catch (const JournalBusy&) {}
    const bool stillAsking = settling.wait_for(0s) != std::future_status::ready;
    frozen.Thaw();
    const test::CommandResult run = settling.get();
    EXPECT_TRUE(locked);
    EXPECT_TRUE(stillAsking);
    // The server knows none of the jobs: their contacts print now.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Calls("PRINTED.ADI").size(), 6u) << run.err;
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});
}

// A job that another program learns has completed, while the run that sent
// it still waits for it: the contacts are recorded once, by whichever of the
// two comes first.
TEST_F(JournalCupsStation, AJobSettledByAnotherProgramIsRecordedOnce) {
    test::CupsServer& server = *test::SharedCupsServer();
    const std::string out = server.AddHangingQueue("jonce");
    LinkPrinter("cups:jonce");
    dir.Write("log.adi", kLog);
    PtyProgram& waiting = StartQsladifRun();
    ASSERT_TRUE(JobReached(out));
    // The run is held where it waits for its job, the job completes, and
    // another run settles it first.
    waiting.Signal(SIGSTOP);
    ASSERT_TRUE(waiting.WaitStopped());
    server.Release("jonce");
    ASSERT_TRUE(server.WaitIdle());
    dir.Write("other.adi", "<CALL:5>Q3XYZ <QSO_DATE:8>20261221 <TIME_ON:4>0900 <BAND:3>20m <MODE:3>FT8 <EOR>\n");
    const test::CommandResult other = Qsladif("other.adi");
    EXPECT_EQ(other.status, 0) << other.err;
    waiting.Signal(SIGCONT);
    const std::optional<ExitStatus> status = waiting.WaitExit(kQueuedWait);
    ASSERT_TRUE(status) << waiting.output();
    EXPECT_TRUE(status->exited && status->code == 0) << waiting.output();
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1XYZ", "Q2AB", "Q3XYZ"}));
    EXPECT_EQ(Jobs(), std::vector<std::string>{});
}

// cupsd killed while it prints a job, and started again: it has lost the
// job, and gives its number to the next job, which prints. The contacts
// that the lost job holds are neither counted printed nor printed again:
// the next run names them and their labels, and says how to settle them.
TEST_F(JournalCupsStation, AJobNumberThatARestartGivesAgainLeavesItsContactsToTheOperator) {
    test::CupsServer crashing;
    crashing.AddHangingQueue("jcrash");
    LinkPrinter("cups:jcrash");
    dir.Write("log.adi", kLog);
    const test::CommandResult first = Qsladif("log.adi --stock 'Avery L7160' --start 3");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    const std::string job = JobName(jobs[0]);
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "5 Avery L7160\n");

    // What cupsd had not written down is gone: the queue too, set up anew.
    crashing.Restart();
    crashing.AddHangingQueue("jcrash");
    crashing.Release("jcrash");
    dir.Write("hello.txt", "hello\n");
    const test::CommandResult other = test::RunCommand(
        {"/usr/bin/env", "CUPS_SERVER=" + crashing.socket(), "lp", "-d", "jcrash", "hello.txt"}, dir.path().string());
    ASSERT_EQ(other.status, 0) << other.err;
    ASSERT_NE(other.out.find("jcrash-" + job.substr(job.rfind(':') + 1) + " "), std::string::npos)
        << other.out << " after " << job;
    ASSERT_TRUE(crashing.WaitIdle());

    const test::CommandResult next = Qsladif("log.adi --stock 'Avery L7160'");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "qsladif: print job " + job +
                            ": the server no longer knows it, and its labels may have printed:\n"
                            "qsladif:   Q1XYZ 2026-12-20 1830, Q2AB 2026-12-20 1845\n"
                            "qsladif:   on labels 3 to 4 of Avery L7160\n"
                            "qsladif:   qsladif --settle " +
                            job +
                            " printed   if they printed: recorded as printed\n"
                            "qsladif:   qsladif --settle " +
                            job +
                            " again     if not: pending again (the labels stay used)\n"
                            "qsladif: 2 contacts in a print job of unknown fate, left out (qsladif --settle)\n"
                            "qsladif: no contact left to print, nothing printed\n");
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    EXPECT_EQ(Jobs(), jobs);
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "5 Avery L7160\n");

    // qslprint's run says so on the bottom row, after its own labels.
    {
        PtyProgram& run = StartAtMenu();
        ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
        run.Send(ContactKeys("Q3CCC", "1423", "59") + "P\r");
        ASSERT_TRUE(run.WaitForTextAt(
            25, 1, "Labels 3-4 may have printed (" + job + "): qsladif --settle - press any key", kQueuedWait))
            << Dump(run);
        run.Send("x");
        ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    }
    EXPECT_EQ(Calls("PRINTED.ADI"), std::vector<std::string>{"Q3CCC"});
    EXPECT_EQ(Jobs(), (std::vector<std::string>{jobs[0], jobs[1]}));

    const test::CommandResult listed = Qsladif("--list log.adi");
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.err.find("qsladif:   on labels 3 to 4 of Avery L7160\n"), std::string::npos) << listed.err;

    const test::CommandResult settled = Qsladif("--settle " + job + " printed");
    EXPECT_EQ(settled.status, 0) << settled.err;
    EXPECT_EQ(settled.err, "qsladif: " + job + ": 2 contacts recorded as printed\n");
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q3CCC", "Q1XYZ", "Q2AB"}));
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});
    const test::CommandResult again = Qsladif("--settle " + job + " printed");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "qsladif: --settle " + job + ": no print job of unknown fate has that name (there is none)\n");
}

// cupsd killed while it prints a job, and started again without it: the
// backend left behind may well have printed it. Its contacts are not
// printed again onto its labels, nor are its labels given back; "again"
// lets them print on new labels.
TEST_F(JournalCupsStation, AJobARestartForgotIsNeitherPrintedAgainNorGivenBack) {
    test::CupsServer crashing;
    crashing.AddHangingQueue("jlost");
    LinkPrinter("cups:jlost");
    dir.Write("log.adi", kLog);
    const test::CommandResult first = Qsladif("log.adi --stock 'Avery L7160' --start 3");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(Jobs().size(), 2u);
    const std::string job = JobName(Jobs()[0]);
    crashing.Restart();
    crashing.Release("jlost");  // the backend left behind ends
    crashing.AddRawQueue("jlost");

    const test::CommandResult next = Qsladif("log.adi --stock 'Avery L7160'");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(next.err.starts_with("qsladif: print job " + job + ": the server no longer knows it")) << next.err;
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "5 Avery L7160\n");

    const test::CommandResult settled = Qsladif("--settle " + job + " again");
    EXPECT_EQ(settled.status, 0) << settled.err;
    EXPECT_EQ(settled.err, "qsladif: " + job + ": 2 contacts pending again, to print on new labels\n");
    EXPECT_EQ(Jobs(), std::vector<std::string>{});  // they stood there only for the job
    const test::CommandResult again = Qsladif("log.adi --stock 'Avery L7160'");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "qsladif: 2 labels printed\n");
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1XYZ", "Q2AB"}));
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "7 Avery L7160\n");
}

// qsladif stopped by Ctrl+C while it waits for its job: it stops at once,
// not when the wait runs out, and leaves the job to print with its
// contacts pending under it, recorded once CUPS says it printed.
TEST_F(JournalCupsStation, QsladifStoppedWhileItsJobPrintsLeavesItsContactsWithTheJob) {
    test::CupsServer& server = *test::SharedCupsServer();
    const std::string out = server.AddHangingQueue("jqstop");
    LinkPrinter("cups:jqstop");
    dir.Write("log.adi", kLog);
    PtyProgram& run = StartQsladifRun();
    ASSERT_TRUE(JobReached(out));
    run.Send("\x03");
    const std::optional<ExitStatus> status = run.WaitExit(10s);
    ASSERT_TRUE(status) << run.output();
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGINT);
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0].starts_with("cups:jqstop:") && jobs[1] == jobs[0]) << jobs[0];
    EXPECT_TRUE(run.output().ends_with("qsladif: stopped by SIGINT: 2 labels sent to " + JobName(jobs[0]) +
                                       ", left printing: recorded as printed once CUPS says they are\r\n"))
        << run.output();

    server.Release("jqstop");
    ASSERT_TRUE(server.WaitIdle());
    const test::CommandResult next = Qsladif("log.adi");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1XYZ", "Q2AB"}));
    EXPECT_EQ(Jobs(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qsl::e2e

namespace qsl::e2e {
namespace {

// qsladif, a command-line tool, says after qslprint's message what CUPS
// said: a missing queue and one that rejects jobs are both "Device
// unavailable", told apart by CUPS's own words. Nothing is recorded.
TEST_F(JournalCupsStation, QsladifTellsCupsOwnReasonAfterTheMessage) {
    test::CupsServer& server = *test::SharedCupsServer();
    dir.Write("log.adi", kLog);
    server.AddRawQueue("jrejects");
    server.Run("cupsreject", {"jrejects"});
    std::vector<std::string> reasons;
    for (const char* queue : {"jnosuch", "jrejects"}) {
        SCOPED_TRACE(queue);
        LinkPrinter("cups:" + std::string(queue));
        const test::CommandResult run = Qsladif("log.adi");
        EXPECT_EQ(run.status, 1);
        const std::string prefix = "qsladif: printer cups:" + std::string(queue) + ": Device unavailable: ";
        ASSERT_TRUE(run.err.starts_with(prefix)) << run.err;
        reasons.push_back(run.err.substr(prefix.size()));
        EXPECT_GT(reasons.back().size(), 1u) << run.err;
        EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    }
    EXPECT_NE(reasons[0], reasons[1]);
}

}  // namespace
}  // namespace qsl::e2e
