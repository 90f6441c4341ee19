// SPDX-License-Identifier: GPL-3.0-or-later
// The CUPS printer against a real cupsd of the test's own: the bytes of a
// run reach the queue whole, one job per run, and each fault of the server,
// the queue or the job ends in the printer's own message, in time.

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cups/cups_server.h"
#include "files/failure.h"
#include "printer/cups_printer.h"
#include "printer/document_spool.h"
#include "support/failure_text.h"

namespace qsl {
namespace {

using namespace std::chrono_literals;

class CupsPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = test::SharedCupsServer();
        if (server_ == nullptr) GTEST_SKIP() << "a test cupsd needs root";
    }

    static JobEnd PrintRaw(CupsPrinter& printer, const std::string& bytes) {
        return printer.PrintDocument(bytes, DocumentFormat::Raw);
    }

    test::CupsServer* server_ = nullptr;
};

std::string EveryByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST_F(CupsPrinterTest, EachRunIsOneRawJobWithItsBytesUnchanged) {
    server_->AddRawQueue("runs");
    CupsPrinter printer("runs", 20s);
    // Longer than one write to the server, and every byte value.
    std::string first;
    for (int i = 0; i < 40; ++i) first += EveryByte();
    EXPECT_EQ(PrintRaw(printer, first), JobEnd::Delivered);
    EXPECT_EQ(server_->Printed("runs"), first);

    PrintRaw(printer, "\x1bx1XXXX\r\n");
    EXPECT_EQ(server_->Printed("runs"), first + "\x1bx1XXXX\r\n");
    // A run without a byte sends no job.
    PrintRaw(printer, "");
    EXPECT_EQ(printer.jobTag(), "");
    EXPECT_TRUE(server_->WaitIdle());
    EXPECT_EQ(server_->Printed("runs"), first + "\x1bx1XXXX\r\n");
}

// The document format of each job: a run's bytes raw, a document of page
// labels as application/pdf; a document is one job of its own, whole.
TEST_F(CupsPrinterTest, APdfDocumentIsOneJobOfItsOwnInItsFormat) {
    server_->AddRawQueue("pages");
    CupsPrinter printer("pages", 20s);
    const std::string pdf = "%PDF-1.5\n" + std::string(10000, 'p') + EveryByte() + "\n%%EOF\n";
    EXPECT_EQ(printer.PrintDocument(pdf, DocumentFormat::Pdf), JobEnd::Delivered);
    PrintRaw(printer, "strip\r\n");
    EXPECT_EQ(server_->Printed("pages"), pdf + "strip\r\n");

    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "pages", 0, CUPS_WHICHJOBS_ALL);
    ASSERT_EQ(count, 2);
    std::vector<std::string> formats;
    for (int at = 0; at < count; ++at) formats.emplace_back(jobs[at].format);
    cupsFreeJobs(count, jobs);
    std::sort(formats.begin(), formats.end());
    EXPECT_EQ(formats, (std::vector<std::string>{"application/pdf", "application/vnd.cups-raw"}));
}

// A document spooled as it was made goes out a piece at a time, as one job,
// byte for byte; an empty spool sends no job.
TEST_F(CupsPrinterTest, ASpooledDocumentIsOneJobWholeAndAnEmptyOneNone) {
    server_->AddRawQueue("spooled");
    CupsPrinter printer("spooled", 20s);
    DocumentSpool spool;
    std::string pdf = "%PDF-1.5\n";
    while (pdf.size() < 2 * DocumentSpool::kPiece + 1000) pdf += EveryByte();
    pdf += "\n%%EOF\n";
    for (std::size_t at = 0; at < pdf.size(); at += 4093) spool.Append(std::string_view(pdf).substr(at, 4093));
    spool.Finish();
    EXPECT_EQ(printer.PrintSpooled(spool, DocumentFormat::Pdf), JobEnd::Delivered);
    EXPECT_EQ(server_->Printed("spooled"), pdf);

    DocumentSpool empty;
    empty.Finish();
    EXPECT_EQ(printer.PrintSpooled(empty, DocumentFormat::Pdf), JobEnd::Delivered);
    EXPECT_EQ(printer.jobTag(), "");
    EXPECT_TRUE(server_->WaitIdle());
    EXPECT_EQ(server_->Printed("spooled"), pdf);
}

// A queue with a driver for the printer passes a raw job on as it is.
TEST_F(CupsPrinterTest, QueueWithADriverPrintsTheJobUnchanged) {
    server_->AddDriverQueue("withdriver", "drv:///sample.drv/epson9.ppd");
    CupsPrinter printer("withdriver", 20s);
    const std::string bytes = "\x1bx1\x1b~1\x0e* *  Q1XYZ  * *\r\n\x0f" + EveryByte() + "\x12\r\n";
    PrintRaw(printer, bytes);
    EXPECT_EQ(server_->Printed("withdriver"), bytes);
}

TEST_F(CupsPrinterTest, EmptyQueueNameIsTheDefaultDestination) {
    server_->AddRawQueue("fallback");
    server_->Run("lpadmin", {"-d", "fallback"});
    CupsPrinter printer("", 20s);
    PrintRaw(printer, "default\r\n");
    EXPECT_EQ(server_->Printed("fallback"), "default\r\n");
    server_->Run("lpadmin", {"-x", "fallback"});  // no default for the other tests
}

struct FaultCase {
    const char* name;
    const char* queue;
    // Set-up of the queue: "", "stop", "reject", "fail-abort", "fail-stop"
    const char* setUp;
    const char* message;
    bool beforeTheJob;  // raised before a job was made rather than by the job
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class CupsFaults : public CupsPrinterTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CupsFaults, GiveThePrintersMessageInTime) {
    const FaultCase& c = GetParam();
    const std::string setUp = c.setUp;
    if (setUp == "stop" || setUp == "reject") server_->AddRawQueue(c.queue);
    if (setUp == "stop") server_->Run("cupsdisable", {c.queue});
    if (setUp == "reject") server_->Run("cupsreject", {c.queue});
    if (setUp == "fail-abort") server_->AddRawQueue(c.queue, true, "abort-job");
    if (setUp == "fail-stop") server_->AddRawQueue(c.queue, true, "stop-printer");

    CupsPrinter printer(c.queue, 10s);
    const auto start = std::chrono::steady_clock::now();
    bool jobMade = false;
    printer.SetJobStarted([&jobMade](const std::string&) { jobMade = true; });
    EXPECT_EQ(test::FailureOf([&] { PrintRaw(printer, "XXXXX\r\n"); }), c.message);
    EXPECT_EQ(!jobMade, c.beforeTheJob);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    // Nothing is left queued to print later.
    EXPECT_TRUE(server_->WaitIdle());
}

INSTANTIATE_TEST_SUITE_P(
    Queues, CupsFaults,
    ::testing::Values(FaultCase{"no_such_queue", "nosuch", "", "Device unavailable", true},
                      FaultCase{"bad_queue_name", "bad/name", "", "Device unavailable", true},
                      FaultCase{"no_default_destination", "", "", "Device unavailable", true},
                      FaultCase{"queue_stopped", "stopped", "stop", "Device timeout", true},
                      FaultCase{"queue_not_accepting", "rejecting", "reject", "Device unavailable", true},
                      FaultCase{"job_aborted", "failabort", "fail-abort", "Device fault", false},
                      FaultCase{"job_stops_the_queue", "failstop", "fail-stop", "Device fault", false}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// No server at all: the socket named does not answer.
TEST_F(CupsPrinterTest, NoServerIsDeviceUnavailable) {
    cupsSetServer((server_->dir() + "/nobody-listens").c_str());
    CupsPrinter printer("runs", 5s);
    EXPECT_EQ(test::FailureOf([&] { PrintRaw(printer, "X"); }), "Device unavailable");
    EXPECT_EQ(printer.jobTag(), "");
    cupsSetServer(server_->socket().c_str());
}

// Without libcups there is no CUPS to print through: the same message as no
// server, and no crash. Needs no server.
TEST(CupsLibraryMissing, IsDeviceUnavailable) {
    CupsPrinter printer("runs", 5s, {}, "libcups-not-installed.so.2");
    EXPECT_EQ(test::FailureOf([&] { printer.PrintDocument("X", DocumentFormat::Raw); }), "Device unavailable");
    EXPECT_EQ(test::FailureOf([&] { printer.PrintDocument("X", DocumentFormat::Raw); }), "Device unavailable");
}

}  // namespace
}  // namespace qsl
