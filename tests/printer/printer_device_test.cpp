// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/line_printer_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "support/pipe_printer.h"
#include "support/station_dir.h"

namespace qsl {
namespace {

using namespace std::chrono_literals;
using test::FailureOf;

// Reads what is waiting in a non-blocking pipe end.
std::string Drain(int fd) {
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    return received;
}

class PrinterDeviceTest : public testing::Test {
protected:
    // The program ignores SIGPIPE; a pipe whose reader left must show up as
    // a failure, not end the test.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
    void MakeFifo() { ASSERT_EQ(::mkfifo("LPT1", 0600), 0); }
    // LPT1 as a small named pipe; returns the reading end.
    int OpenSmallPipe() { return test::OpenSmallPipe("LPT1"); }

    test::StationDir dir;
};

struct OpenCase {
    const char* name;
    void (*prepare)();
    std::vector<std::string> candidates;
    const char* message;
    const char* reason;  // why the device cannot be used
};

// Names the case in test listings.
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

class PrinterOpen : public PrinterDeviceTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(PrinterOpen, FirstDocumentNamesTheFaultAndWhy) {
    const OpenCase& c = GetParam();
    c.prepare();
    LinePrinterDevice device(c.candidates, 200ms);
    EXPECT_EQ(FailureOf([&] { device.PrintDocument("A", DocumentFormat::Raw); }), c.message);
    EXPECT_EQ(device.failureReason(), c.reason);
    if (std::string(c.message) == "Device unavailable") {
        EXPECT_FALSE(device.isOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterOpen,
    testing::Values(OpenCase{"NoCandidateExists",
                             [] {},
                             {"LPT1", "NO-SUCH-PRINTER"},
                             "Device unavailable",
                             "none of LPT1, NO-SUCH-PRINTER is there"},
                    OpenCase{"PipeWithNoReader",
                             [] { ::mkfifo("LPT1", 0600); },
                             {"LPT1", "/dev/full"},
                             "Device unavailable",
                             "a named pipe that nobody reads"},
                    OpenCase{"DanglingLink",
                             [] { ::symlink("gone", "LPT1"); },
                             {"LPT1", "/dev/full"},
                             "Device unavailable",
                             "a link to gone, which leads to nothing"},
                    OpenCase{"Directory", [] { ::mkdir("LPT1", 0700); }, {"LPT1"}, "Device unavailable", "a directory"},
                    OpenCase{"ReadOnlyFile",
                             [] {
                                 ::close(::open("LPT1", O_CREAT | O_WRONLY, 0600));
                                 ::chmod("LPT1", 0444);
                             },
                             {"LPT1"},
                             "Device unavailable",
                             "read-only"},
                    OpenCase{"DeviceWithNoRoomIsADiskFull", [] {}, {"LPT1", "/dev/full"}, "Disk full", ""}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// The program's own terminal is no printer: the bytes would land on its
// screen. Without one, /dev/tty has nothing behind it.
TEST_F(PrinterDeviceTest, TheProgramsOwnTerminalIsUnavailable) {
    ASSERT_EQ(::symlink("/dev/tty", "LPT1"), 0);
    LinePrinterDevice device({"LPT1"}, 200ms);
    EXPECT_EQ(FailureOf([&] { device.PrintDocument("A", DocumentFormat::Raw); }), "Device unavailable");
    const int own = ::open("/dev/tty", O_WRONLY | O_NOCTTY);
    EXPECT_EQ(device.failureReason(), own >= 0 ? "a link to /dev/tty, which is the terminal the program runs in"
                                               : "a link to /dev/tty, which has no device behind it");
    if (own >= 0) ::close(own);
}

TEST_F(PrinterDeviceTest, RegularFileIsAppendedTo) {
    dir.Write("LPT1", "old|");
    LinePrinterDevice device({"MISSING", "LPT1", "/dev/full"});
    device.PrintDocument("new\r\n", DocumentFormat::Raw);
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(dir.Read("LPT1"), "old|new\r\n");
}

// A PDF is a document whole: to a plain LPT1 it replaces the file, so that
// the file holds the last run's document alone; strip bytes that follow
// are appended to the new file. A device or a pipe takes it as it takes
// any run.
TEST_F(PrinterDeviceTest, APdfReplacesAPlainFileAndGoesWholeToAPipe) {
    dir.Write("LPT1", "old strip bytes|");
    LinePrinterDevice device({"LPT1", "/dev/full"});
    device.PrintDocument("strip\r\n", DocumentFormat::Raw);
    ASSERT_TRUE(device.isOpen());
    const std::string first = "%PDF-1.5 first" + std::string(40000, 'x');
    EXPECT_EQ(device.PrintDocument(first, DocumentFormat::Pdf), JobEnd::Delivered);
    EXPECT_EQ(dir.Read("LPT1"), first);
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.PrintDocument("%PDF-1.5 second", DocumentFormat::Pdf), JobEnd::Delivered);
    EXPECT_EQ(dir.Read("LPT1"), "%PDF-1.5 second");
    // Each PDF is kept on its own beside the entry as well: a later run
    // loses no earlier one.
    EXPECT_EQ(device.keptFile(), "LPT1-2.pdf");
    EXPECT_EQ(dir.Read("LPT1-1.pdf"), first);
    EXPECT_EQ(dir.Read("LPT1-2.pdf"), "%PDF-1.5 second");
    device.PrintDocument("strip\r\n", DocumentFormat::Raw);
    EXPECT_EQ(dir.Read("LPT1"),
              "%PDF-1.5 second"
              "strip\r\n");
    // Printer bytes are a run's: appended.
    device.PrintDocument("raw", DocumentFormat::Raw);
    EXPECT_EQ(dir.Read("LPT1"),
              "%PDF-1.5 second"
              "strip\r\n"
              "raw");
    // The file stays the user's: a link to it stays a link.
    std::filesystem::rename("LPT1", "labels.pdf");
    std::filesystem::create_symlink("labels.pdf", "LPT1");
    LinePrinterDevice linked({"LPT1"});
    linked.PrintDocument("%PDF-1.5 third", DocumentFormat::Pdf);
    EXPECT_TRUE(std::filesystem::is_symlink("LPT1"));
    EXPECT_EQ(dir.Read("labels.pdf"), "%PDF-1.5 third");
    // Numbered on past the highest there, beside the entry.
    std::filesystem::remove("LPT1-1.pdf");
    dir.Write("LPT1-x.pdf", "not a run's");
    EXPECT_EQ(linked.keptFile(), "LPT1-3.pdf");
    EXPECT_EQ(dir.Read("LPT1-3.pdf"), "%PDF-1.5 third");

    std::filesystem::remove("LPT1");
    test::PipePrinter pipe("LPT1");
    LinePrinterDevice piped({"LPT1"});
    piped.PrintDocument(first, DocumentFormat::Pdf);
    for (int wait = 0; wait < 500 && pipe.bytes().size() < first.size(); ++wait) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(pipe.bytes(), first);
}

// A document that cannot be saved leaves the old file whole, with the
// printer's message for it.
TEST_F(PrinterDeviceTest, APdfThatCannotBeSavedLeavesTheOldFile) {
    dir.Write("LPT1", "old");
    std::filesystem::permissions("LPT1", std::filesystem::perms::owner_read);
    LinePrinterDevice device({"LPT1"});
    EXPECT_EQ(FailureOf([&] { device.PrintDocument("%PDF", DocumentFormat::Pdf); }), "Device unavailable");
    EXPECT_EQ(dir.Read("LPT1"), "old");
    std::filesystem::remove("LPT1");
    EXPECT_EQ(FailureOf([&] { device.PrintDocument("%PDF", DocumentFormat::Pdf); }), "Device unavailable");
    LinePrinterDevice full({"/dev/full"});
    EXPECT_EQ(FailureOf([&] { full.PrintDocument("%PDF", DocumentFormat::Pdf); }), "Disk full");
}

TEST_F(PrinterDeviceTest, FailedOpenIsTriedAgainAtTheNextDocument) {
    MakeFifo();
    LinePrinterDevice device({"LPT1"});
    EXPECT_EQ(FailureOf([&] { device.PrintDocument("A", DocumentFormat::Raw); }), "Device unavailable");
    EXPECT_FALSE(device.isOpen());

    const int reader = ::open("LPT1", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    device.PrintDocument("B", DocumentFormat::Raw);
    EXPECT_EQ(Drain(reader), "B");
    ::close(reader);
}

TEST_F(PrinterDeviceTest, ReaderThatStopsReadingTimesOut) {
    const int reader = OpenSmallPipe();
    ASSERT_GE(reader, 0);
    LinePrinterDevice device({"LPT1"}, 200ms);

    const std::string failure =
        FailureOf([&] { device.PrintDocument(std::string(1u << 20, 'x'), DocumentFormat::Raw); });
    EXPECT_EQ(failure, "Device timeout");
    const std::string received = Drain(reader);
    EXPECT_GT(received.size(), 0u);
    EXPECT_LT(received.size(), 1u << 20);
    EXPECT_EQ(received, std::string(received.size(), 'x')) << "every byte taken reaches the reader";
    ::close(reader);
}

// A stop from outside must not wait for the timeout of a stuck printer.
TEST_F(PrinterDeviceTest, AStuckDocumentLetsTheProgramLookElsewhere) {
    const int reader = OpenSmallPipe();
    ASSERT_GE(reader, 0);
    struct Stopped {};
    int looks = 0;
    LinePrinterDevice device({"LPT1"}, 60s, [&looks] {
        if (++looks == 3) throw Stopped{};
    });
    EXPECT_THROW(device.PrintDocument(std::string(1u << 20, 'x'), DocumentFormat::Raw), Stopped);
    EXPECT_EQ(looks, 3);
    ::close(reader);
}

// A run far larger than the pipe, whose reader leaves part way: the run
// stops there, and what the reader got is the run's own bytes.
TEST_F(PrinterDeviceTest, AReaderLeavingPartWayEndsTheRun) {
    std::string whole;
    for (int label = 1; label <= 5; ++label) whole += "\x0E* *  C" + std::to_string(label) + std::string(20000, 'R');
    const std::size_t cut = whole.find("\x0E* *  C3") + 10000;

    const int reader = OpenSmallPipe();
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETFL, 0);  // blocking from here on
    // A writer of the test's own until the run is over, so that the reader
    // waits for the device's first byte instead of reading an end of file
    // when it starts before the device has opened the pipe.
    const int holder = ::open("LPT1", O_WRONLY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    std::string received;
    std::thread readerThread([&] {
        char buffer[512];
        while (received.size() < cut) {
            const ssize_t n = ::read(reader, buffer, std::min(sizeof buffer, cut - received.size()));
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(reader);
    });
    {
        LinePrinterDevice device({"LPT1"}, 10s);
        EXPECT_EQ(FailureOf([&] { device.PrintDocument(whole, DocumentFormat::Raw); }), "Device unavailable");
    }
    ::close(holder);
    readerThread.join();
    EXPECT_EQ(received.size(), cut);
    EXPECT_TRUE(received == whole.substr(0, cut)) << "the reader got the run's own bytes";
}

}  // namespace
}  // namespace qsl
