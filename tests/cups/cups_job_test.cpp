// SPDX-License-Identifier: GPL-3.0-or-later
// What a CUPS run leaves to be asked about later, against a real cupsd of
// the test's own: each job's tag is told before a byte of it is sent; a job
// that printed is Delivered, one still printing as the wait runs out is
// Queued and can be asked after until it completes; a job that failed, was
// cancelled or was never made leaves no tag, unless the server went away
// before it could be told to cancel it.

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cups/cups_server.h"
#include "files/failure.h"
#include "printer/cups_printer.h"
#include "printer/station_printer.h"
#include "support/failure_text.h"
#include "support/station_dir.h"

namespace qsl {

void PrintTo(JobState state, std::ostream* os) {
    static const char* const kNames[] = {"Open", "Completed", "Failed", "Gone", "Unreachable"};
    *os << kNames[static_cast<int>(state)];
}

void PrintTo(JobEnd end, std::ostream* os) { *os << (end == JobEnd::Delivered ? "Delivered" : "Queued"); }

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Room for a loaded machine wherever the test waits for the server.
constexpr auto kLongWait = 60s;
constexpr auto kAskTimeout = 10s;

const std::string kRun = "\x1bx1\x1b~1\x0e* *  Q1XYZ  * *\r\n\x12\r\n";

std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// Waits until `done` holds, at most kLongWait; whether it did.
bool WaitFor(const std::function<bool()>& done) {
    const Clock::time_point deadline = Clock::now() + kLongWait;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool Becomes(const std::string& tag, JobState state) {
    return WaitFor([&] { return AskPrintJob(tag, kAskTimeout) == state; });
}

// The number of documents the server holds for job `id`; -1 when it does
// not say.
int DocumentsOf(int id) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "number-of-documents");
    ipp_t* job = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* count = job ? ippFindAttribute(job, "number-of-documents", IPP_TAG_INTEGER) : nullptr;
    const int documents = count ? ippGetInteger(count, 0) : -1;
    ippDelete(job);
    return documents;
}

int IdOf(const std::string& tag) {
    const std::string name = JobName(tag);
    return std::stoi(name.substr(name.rfind(':') + 1));
}

class CupsJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = test::SharedCupsServer();
        if (server_ == nullptr) GTEST_SKIP() << "a test cupsd needs root";
    }

    static JobEnd PrintRaw(PrinterDevice& printer, const std::string& bytes) {
        return printer.PrintDocument(bytes, DocumentFormat::Raw);
    }
    // Notes every tag the printer tells of.
    void RecordStarts(PrinterDevice& printer) {
        printer.SetJobStarted([this](const std::string& tag) { started_.push_back(tag); });
    }
    // A wait for the job that returns once the hanging queue's backend has
    // the whole run, so that the job is printing before the wait can run
    // out however slow the machine.
    static std::function<void()> UntilPrinting(const std::string& out, std::size_t bytes) {
        return [out, bytes] { WaitFor([&] { return FileSize(out) >= bytes; }); };
    }

    test::CupsServer* server_ = nullptr;
    std::vector<std::string> started_;
};

TEST_F(CupsJobTest, CompletedJobIsDeliveredAndItsTagToldBeforeAnyByte) {
    server_->AddRawQueue("tagged");
    CupsPrinter printer("tagged", 20s);
    std::vector<std::string> seen;  // what the server held when the tag came
    printer.SetJobStarted([&](const std::string& tag) {
        started_.push_back(tag);
        seen.push_back(std::to_string(DocumentsOf(IdOf(tag))) + " documents, " + server_->Printed("tagged") + "|");
        EXPECT_EQ(AskPrintJob(tag, kAskTimeout), JobState::Open);
    });
    for (int run = 1; run <= 2; ++run) {
        EXPECT_EQ(PrintRaw(printer, kRun), JobEnd::Delivered);
        ASSERT_EQ(started_.size(), static_cast<std::size_t>(run));
        EXPECT_EQ(printer.jobTag(), started_.back());
        EXPECT_EQ(AskPrintJob(printer.jobTag(), kAskTimeout), JobState::Completed);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0 documents, |", "0 documents, " + kRun + "|"}));
    EXPECT_TRUE(started_[0].starts_with("cups:tagged:")) << started_[0];
    EXPECT_NE(started_[0], started_[1]);
    EXPECT_EQ(server_->Printed("tagged"), kRun + kRun);
    // A run that sends nothing makes no job.
    EXPECT_EQ(PrintRaw(printer, ""), JobEnd::Delivered);
    EXPECT_EQ(printer.jobTag(), "");
    EXPECT_EQ(started_.size(), 2u);
}

TEST_F(CupsJobTest, DefaultDestinationIsTaggedWithTheQueuesOwnName) {
    server_->AddRawQueue("bydefault");
    server_->Run("lpadmin", {"-d", "bydefault"});
    CupsPrinter printer("", 20s);
    EXPECT_EQ(PrintRaw(printer, kRun), JobEnd::Delivered);
    EXPECT_TRUE(printer.jobTag().starts_with("cups:bydefault:")) << printer.jobTag();
    EXPECT_EQ(AskPrintJob(printer.jobTag(), kAskTimeout), JobState::Completed);
    server_->Run("lpadmin", {"-x", "bydefault"});  // no default for the other tests
}

TEST_F(CupsJobTest, JobStillPrintingIsQueuedAndCompletesLater) {
    const std::string out = server_->AddHangingQueue("slow");
    CupsPrinter printer("slow", 3s, UntilPrinting(out, kRun.size()));
    RecordStarts(printer);
    EXPECT_EQ(PrintRaw(printer, kRun), JobEnd::Queued);
    const std::string tag = printer.jobTag();
    ASSERT_EQ(started_, std::vector<std::string>{tag});
    EXPECT_EQ(AskPrintJob(tag, kAskTimeout), JobState::Open);

    // A second job waits behind the first: not taken within its wait, it
    // is cancelled and leaves no tag.
    CupsPrinter behind("slow", 1s);
    RecordStarts(behind);
    EXPECT_EQ(test::FailureOf([&] { PrintRaw(behind, "behind\r\n"); }), "Device timeout");
    EXPECT_EQ(behind.jobTag(), "");
    ASSERT_EQ(started_.size(), 2u);
    EXPECT_EQ(AskPrintJob(started_[1], kAskTimeout), JobState::Failed);

    server_->Release("slow");
    EXPECT_TRUE(Becomes(tag, JobState::Completed));
    EXPECT_TRUE(server_->WaitIdle());
    EXPECT_EQ(server_->Printed("slow"), kRun);
}

// A stop from outside (SIGTERM) while the job is waiting to finish.
TEST_F(CupsJobTest, StopWhileWaitingLeavesTheJobToPrintWithItsTag) {
    struct Stop {};
    const std::string out = server_->AddHangingQueue("stopped_wait");
    const std::function<void()> untilPrinting = UntilPrinting(out, kRun.size());
    CupsPrinter printer("stopped_wait", 20s, [&] {
        untilPrinting();
        throw Stop{};
    });
    RecordStarts(printer);
    EXPECT_THROW(PrintRaw(printer, kRun), Stop);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(printer.jobTag(), started_[0]);
    EXPECT_EQ(AskPrintJob(started_[0], kAskTimeout), JobState::Open);
    server_->Release("stopped_wait");
    EXPECT_TRUE(Becomes(started_[0], JobState::Completed));
    EXPECT_EQ(server_->Printed("stopped_wait"), kRun);
}

// Whoever keeps the tag could not: the job must not print.
TEST_F(CupsJobTest, JobStartedThatThrowsCancelsTheJob) {
    server_->AddRawQueue("unrecorded");
    CupsPrinter printer("unrecorded", 20s);
    printer.SetJobStarted([&](const std::string& tag) {
        started_.push_back(tag);
        throw std::runtime_error("journal busy");
    });
    EXPECT_THROW(PrintRaw(printer, kRun), std::runtime_error);
    EXPECT_EQ(printer.jobTag(), "");
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(AskPrintJob(started_[0], kAskTimeout), JobState::Failed);
    EXPECT_TRUE(server_->WaitIdle());
    EXPECT_EQ(server_->Printed("unrecorded"), "");

    // Without the function the next run prints.
    printer.SetJobStarted({});
    EXPECT_EQ(PrintRaw(printer, kRun), JobEnd::Delivered);
    EXPECT_EQ(server_->Printed("unrecorded"), kRun);
}

struct FailedJobCase {
    const char* name;
    const char* errorPolicy;
};

void PrintTo(const FailedJobCase& c, std::ostream* os) { *os << c.name; }

class CupsFailedJob : public CupsJobTest, public ::testing::WithParamInterface<FailedJobCase> {};

// The backend exits non-zero: the job aborts, or the queue stops, or the
// server holds the job to try again later, and the job is cancelled; either
// way nothing will print and no tag is left.
TEST_P(CupsFailedJob, IsADeviceFaultWithNoTagLeft) {
    const std::string queue = std::string("failed_") + GetParam().name;
    server_->AddRawQueue(queue, true, GetParam().errorPolicy);
    CupsPrinter printer(queue, 20s);
    RecordStarts(printer);
    EXPECT_EQ(test::FailureOf([&] { PrintRaw(printer, kRun); }), "Device fault");
    EXPECT_EQ(printer.jobTag(), "");
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(AskPrintJob(started_[0], kAskTimeout), JobState::Failed);
    EXPECT_EQ(printer.failureReason(), "the test printer fails every job");
}

INSTANTIATE_TEST_SUITE_P(Policies, CupsFailedJob,
                         ::testing::Values(FailedJobCase{"abort", "abort-job"}, FailedJobCase{"stop", "stop-printer"},
                                           FailedJobCase{"retry", "retry-job"}),
                         [](const ::testing::TestParamInfo<FailedJobCase>& info) {
                             return std::string(info.param.name);
                         });

// cupsd dies while the job prints: the backend goes on, so the job may
// still print, and nobody is left to cancel it.
TEST_F(CupsJobTest, ServerKilledMidJobLeavesTheTag) {
    test::CupsServer doomed;
    struct PointBack {
        test::CupsServer& shared;
        ~PointBack() { cupsSetServer(shared.socket().c_str()); }
    } pointBack{*server_};
    cupsSetServer(doomed.socket().c_str());
    const std::string out = doomed.AddHangingQueue("doomed");
    const std::function<void()> untilPrinting = UntilPrinting(out, kRun.size());
    CupsPrinter printer("doomed", 20s, [&] {
        untilPrinting();
        doomed.Kill();
    });
    RecordStarts(printer);
    EXPECT_EQ(test::FailureOf([&] { PrintRaw(printer, kRun); }), "Device I/O error");
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(printer.jobTag(), started_[0]);
    EXPECT_EQ(AskPrintJob(started_[0], kAskTimeout), JobState::Unreachable);
    doomed.Release("doomed");  // the orphaned backend ends
}

// The station's printer passes the tag on for a CUPS run and has none for
// a run to a plain file.
TEST_F(CupsJobTest, StationPrinterTagsOnlyItsCupsRuns) {
    server_->AddRawQueue("station");
    test::StationDir dir;
    std::filesystem::create_symlink("cups:station", dir.path() / "LPT1");
    StationPrinter printer({"LPT1"}, 20s);
    RecordStarts(printer);
    EXPECT_EQ(PrintRaw(printer, "via cups\r\n"), JobEnd::Delivered);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_TRUE(started_[0].starts_with("cups:station:")) << started_[0];
    EXPECT_EQ(printer.jobTag(), started_[0]);

    dir.Remove("LPT1");
    dir.Write("LPT1", "");
    EXPECT_EQ(PrintRaw(printer, "to the file\r\n"), JobEnd::Delivered);
    EXPECT_EQ(printer.jobTag(), "");
    EXPECT_EQ(started_.size(), 1u);
    EXPECT_EQ(dir.Read("LPT1"), "to the file\r\n");
    EXPECT_EQ(server_->Printed("station"), "via cups\r\n");
}

TEST_F(CupsJobTest, AskPrintJobReadsOnlyWellFormedTagsOfItsQueue) {
    server_->AddRawQueue("asked");
    CupsPrinter printer("asked", 20s);
    ASSERT_EQ(PrintRaw(printer, kRun), JobEnd::Delivered);
    const std::string made = printer.jobTag();
    const std::string id = std::to_string(IdOf(made));
    ASSERT_EQ(JobName(made), "cups:asked:" + id);
    // What follows the number: the job's uuid and the server it went to.
    const std::size_t uuidAt = made.find(";uuid=urn:uuid:");
    const std::size_t serverAt = made.find(";server=");
    ASSERT_EQ(uuidAt, JobName(made).size()) << made;
    ASSERT_NE(serverAt, std::string::npos) << made;
    EXPECT_EQ(made.substr(serverAt), ";server=" + server_->socket());
    const std::string uuid = made.substr(uuidAt, serverAt - uuidAt);
    const std::string server = made.substr(serverAt);
    const std::string otherUuid = ";uuid=urn:uuid:00000000-0000-4000-8000-000000000000";

    const struct {
        std::string tag;
        JobState state;
    } cases[] = {
        {"cups:asked:" + id, JobState::Completed},
        {made, JobState::Completed},
        // A tag with the job's uuid knows its job: another job of its
        // number, or none, and its fate can no longer be known.
        {"cups:asked:" + id + otherUuid + server, JobState::Lost},
        {"cups:asked:2000000000" + uuid + server, JobState::Lost},
        {"cups:elsewhere:" + id + uuid + server, JobState::Lost},
        // What follows the number, malformed.
        {"cups:asked:" + id + ";uuid=", JobState::Gone},
        {"cups:asked:" + id + uuid, JobState::Gone},
        {"cups:asked:" + id + uuid + ";server=", JobState::Gone},
        {"cups:asked:" + id + ";uuid=" + server, JobState::Gone},
        {"cups:asked:" + id + uuid + ";server=%G0", JobState::Gone},
        {"cups:asked:" + id + uuid + ";server=%2", JobState::Gone},
        {"cups:asked:" + id + uuid + ";server=printhost", JobState::Gone},
        {"cups:asked:" + id + uuid + ";server=printhost:0", JobState::Gone},
        {"cups:asked:2000000000", JobState::Gone},  // no such job
        {"cups:elsewhere:" + id, JobState::Gone},   // the job is another queue's
        // Malformed: no server could know such a job.
        {"cups:asked:0", JobState::Gone},
        {"cups:asked:0" + id, JobState::Gone},
        {"cups:asked:+" + id, JobState::Gone},
        {"cups:asked:-" + id, JobState::Gone},
        {"cups:asked: " + id, JobState::Gone},
        {"cups:asked:" + id + " ", JobState::Gone},
        {"cups:asked:" + id + "\n", JobState::Gone},
        {"cups:asked:" + id + "x", JobState::Gone},
        {"cups:asked:99999999999", JobState::Gone},
        {"cups:asked:", JobState::Gone},
        {"cups:asked", JobState::Gone},
        {"cups:", JobState::Gone},
        {"cups::" + id, JobState::Gone},
        {"cups:as ked:" + id, JobState::Gone},
        {"cups:as/ked:" + id, JobState::Gone},
        {"cups:as?ked:" + id, JobState::Gone},
        {"cups:as\x1bked:" + id, JobState::Gone},
        {"cups:" + std::string(128, 'q') + ":" + id, JobState::Gone},
        {std::string("cups:asked:\0", 12) + id, JobState::Gone},
        // Not a CUPS job's tag at all.
        {"", JobState::Unreachable},
        {"run:1234:5678", JobState::Unreachable},
        {"CUPS:asked:" + id, JobState::Unreachable},
    };
    for (const auto& c : cases) EXPECT_EQ(AskPrintJob(c.tag, kAskTimeout), c.state) << c.tag;

    const std::string tag = "cups:asked:" + id;
    EXPECT_EQ(AskPrintJob(tag, kAskTimeout, "libcups-not-installed.so.2"), JobState::Unreachable);
    // A tag that names its server is asked there, wherever libcups points.
    const std::string nobody = server_->dir() + "/nobody listens;%";
    EXPECT_EQ(AskPrintJob(JobName(made) + uuid + ";server=" + server_->dir() + "/nobody%20listens%3B%25", kAskTimeout),
              JobState::Unreachable);
    cupsSetServer(nobody.c_str());
    EXPECT_EQ(AskPrintJob(tag, kAskTimeout), JobState::Unreachable);
    EXPECT_EQ(AskPrintJob(made, kAskTimeout), JobState::Completed);
    cupsSetServer(server_->socket().c_str());
}

}  // namespace
}  // namespace qsl
