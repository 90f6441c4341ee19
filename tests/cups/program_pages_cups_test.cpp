// SPDX-License-Identifier: GPL-3.0-or-later
// qslprint on a page stock through CUPS: LPT1 a link to "cups:QUEUE", a
// real cupsd behind it. A label run and an outline page each arrive as one
// PDF job (application/pdf), read back with poppler's tools; the contacts
// are recorded once CUPS says the job completed.

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cups/cups_server.h"
#include "e2e/station_fixture.h"
#include "support/pdf_text.h"
#include "support/run_command.h"

namespace qsl::e2e {
namespace {

// The first draw loads the fonts and the job goes through the server:
// allow a loaded machine its time.
constexpr std::chrono::seconds kJobWait{30};

// The document format of each job of `queue`, completed or not.
std::vector<std::string> JobFormats(const std::string& queue) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<std::string> formats;
    for (int at = 0; at < count; ++at) formats.emplace_back(jobs[at].format);
    cupsFreeJobs(count, jobs);
    return formats;
}

class CupsPages : public StationFixture {
protected:
    void SetUp() override {
        if (test::SharedCupsServer() == nullptr) GTEST_SKIP() << "a test cupsd needs root";
        dir.Write("qslprint.conf", "stock = Avery L7160\n");
    }
};

TEST_F(CupsPages, ALabelRunAndAnOutlinePageAreOnePdfJobEach) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("e2epages");
    LinkPrinter("cups:e2epages");
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "20-XII-26", "14.074", "FT8"));
    run.Send(ContactKeys("Q1AAA", "1830", "-10") + ContactKeys("Q1AAB", "1831", "-12", 'T') +
             ContactKeys("Q1AAC", "1832", "-08") + "P\r");
    ASSERT_TRUE(WaitForMenu(run, kJobWait)) << Dump(run);
    const std::string labels = server.Printed("e2epages");
    ASSERT_TRUE(labels.starts_with("%PDF-")) << labels.substr(0, 40);
    const test::PdfText text = test::ReadPdfText(labels);
    EXPECT_EQ(test::PdfPages(labels), 1);
    for (const char* call : {"Q1AAA", "Q1AAB", "Q1AAC"}) EXPECT_EQ(text.Find(call).size(), 1u) << call;
    EXPECT_EQ(text.Find("QSL!").size(), 1u);  // "Thanks for the QSL!": the one T
    EXPECT_EQ(JobFormats("e2epages"), std::vector<std::string>{"application/pdf"});
    // The job completed: its contacts are printed, and the sheet moved on.
    EXPECT_NE(dir.Read("PRINTED.ADI").find("<CALL:5>Q1AAC"), std::string::npos);
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "4 Avery L7160\n");

    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment (Y/[N]) ? ")) << Dump(run);
    run.Send("y\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 25, "Run Alignment Again (Y/[N]) ? ", kJobWait)) << Dump(run);
    ASSERT_TRUE(server.WaitIdle());
    const std::string both = server.Printed("e2epages");
    ASSERT_GT(both.size(), labels.size());
    const std::string outline = both.substr(labels.size());
    ASSERT_TRUE(outline.starts_with("%PDF-"));
    const test::PdfText numbers = test::ReadPdfText(outline);
    EXPECT_EQ(test::PdfPages(outline), 1);
    EXPECT_EQ(numbers.Find("21").size(), 1u);
    EXPECT_EQ(numbers.Find("L7160,").size(), 1u);  // "Avery L7160, offset 0, 0 mm"
    EXPECT_EQ(JobFormats("e2epages"), (std::vector<std::string>{"application/pdf", "application/pdf"}));
    run.Send("N\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "4 Avery L7160\n");
}

// qsladif sends a page run as qslprint does: one PDF job, its contacts
// recorded once CUPS says the job completed.
TEST_F(CupsPages, QsladifSendsItsRunAsOnePdfJob) {
    test::CupsServer& server = *test::SharedCupsServer();
    server.AddRawQueue("adifpages");
    LinkPrinter("cups:adifpages");
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("log.adi",
              "<call:5>Q1XYZ <mode:3>FT8 <rst_sent:3>-10 <qso_date:8>20261220 <time_on:4>1830 <freq:6>14.074 <eor>\n"
              "<call:4>Q2AB <mode:3>FT8 <rst_sent:3>-12 <qso_date:8>20261220 <time_on:4>1845 <freq:6>14.074 <eor>\n");
    const test::CommandResult result =
        test::RunCommand({QSLADIF_BINARY, "log.adi", "--start", "20"}, dir.path().string());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "qsladif: 2 labels printed\n");
    const std::string pdf = server.Printed("adifpages");
    EXPECT_EQ(test::PdfPages(pdf), 1);
    EXPECT_EQ(test::ReadPdfText(pdf).Find("Q2AB").size(), 1u);
    EXPECT_EQ(JobFormats("adifpages"), std::vector<std::string>{"application/pdf"});
    EXPECT_NE(dir.Read("PRINTED.ADI").find("<CALL:4>Q2AB"), std::string::npos);
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "1 Avery L7160\n");
}

// A queue with a driver and CUPS's own filters, whose default paper is not
// the stock's: the job names the stock's paper and asks for no scaling, so
// that what the queue's backend writes has every word where the run's own
// PDF has it, within half a millimetre, on a page of the stock's size.
TEST_F(CupsPages, AQueueWhoseDefaultPaperDiffersKeepsTheStocksPaperAndPositions) {
    constexpr const char* kPdfDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
    if (!std::filesystem::exists(kPdfDriver)) GTEST_SKIP() << "cups-filters' PDF driver is not installed";
    test::CupsServer& server = *test::SharedCupsServer();
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("log.adi",
              "<call:5>Q1XYZ <mode:3>FT8 <rst_sent:3>-10 <qso_date:8>20261220 <time_on:4>1830 <freq:6>14.074 <eor>\n"
              "<call:4>Q2AB <mode:3>FT8 <rst_sent:3>-12 <qso_date:8>20261220 <time_on:4>1845 <freq:6>14.074 <eor>\n");
    constexpr double kHalfMm = 72 / 25.4 / 2;
    struct Case {
        const char* queue;
        const char* queuePaper;
        const char* stock;
        double pageWidth, pageHeight;  // the stock's paper, in points
    };
    for (const Case& c : {Case{"lettersheets", "Letter", "Avery L7160", 595.28, 841.89},
                          Case{"a4sheets", "A4", "Avery 5160", 612, 792}}) {
        SCOPED_TRACE(c.stock);
        server.Run("lpadmin", {"-p", c.queue, "-E", "-v", "qsltest:" + server.dir() + "/out/" + c.queue, "-P",
                               kPdfDriver, "-o", std::string("PageSize=") + c.queuePaper});
        LinkPrinter(std::string("cups:") + c.queue);
        dir.Write("qslprint.conf", std::string("stock = ") + c.stock + "\n");
        // The run's own PDF from the same start, for where each word belongs.
        const std::vector<std::string> run = {QSLADIF_BINARY, "log.adi", "--start", "5"};
        std::vector<std::string> toFile = run;
        toFile.insert(toFile.end(), {"-o", "own.pdf"});
        ASSERT_EQ(test::RunCommand(toFile, dir.path().string()).status, 0);
        const test::PdfText own = test::ReadPdfText(dir.Read("own.pdf"));
        const test::CommandResult result = test::RunCommand(run, dir.path().string());
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_TRUE(server.WaitIdle());
        // The driver wraps the PDF in its printer's job language.
        std::string printed = server.Printed(c.queue);
        const std::size_t start = printed.find("%PDF-"), end = printed.rfind("%%EOF");
        ASSERT_NE(start, std::string::npos) << printed.substr(0, 80);
        ASSERT_NE(end, std::string::npos);
        printed = printed.substr(start, end + 5 - start);
        const test::PdfText got = test::ReadPdfText(printed);
        ASSERT_EQ(got.pages.size(), own.pages.size());
        EXPECT_NEAR(got.pages[0].width, c.pageWidth, 1);
        EXPECT_NEAR(got.pages[0].height, c.pageHeight, 1);
        ASSERT_EQ(got.words.size(), own.words.size());
        for (std::size_t at = 0; at < own.words.size(); ++at) {
            EXPECT_EQ(got.words[at].text, own.words[at].text);
            EXPECT_NEAR(got.words[at].xMin, own.words[at].xMin, kHalfMm) << own.words[at].text;
            EXPECT_NEAR(got.words[at].yMin, own.words[at].yMin, kHalfMm) << own.words[at].text;
            EXPECT_NEAR(got.words[at].xMax, own.words[at].xMax, kHalfMm) << own.words[at].text;
        }
        dir.Remove("PRINTED.ADI");
        dir.Remove("NEXTLABEL.DTA");
    }
}

}  // namespace
}  // namespace qsl::e2e
