#include "labels/line_printer_device.h"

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

#include "labels/label_printer.h"
#include "support/failure_text.h"
#include "support/pipe_printer.h"
#include "support/recording_device.h"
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
};

// Names the case in test listings.
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

class PrinterOpen : public PrinterDeviceTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(PrinterOpen, FirstByteNamesTheFault) {
    const OpenCase& c = GetParam();
    c.prepare();
    LinePrinterDevice device(c.candidates, 200ms);
    EXPECT_EQ(FailureOf([&] { device.Send('A'); }), c.message);
    if (std::string(c.message) == "Device unavailable") {
        EXPECT_FALSE(device.isOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterOpen,
    testing::Values(
        OpenCase{"NoCandidateExists", [] {}, {"LPT1", "NO-SUCH-PRINTER"}, "Device unavailable"},
        OpenCase{"PipeWithNoReader", [] { ::mkfifo("LPT1", 0600); }, {"LPT1", "/dev/full"}, "Device unavailable"},
        OpenCase{"DanglingLink", [] { ::symlink("gone", "LPT1"); }, {"LPT1", "/dev/full"}, "Device unavailable"},
        OpenCase{"Directory", [] { ::mkdir("LPT1", 0700); }, {"LPT1"}, "Device unavailable"},
        OpenCase{"DeviceWithNoRoomIsOutOfPaper", [] {}, {"LPT1", "/dev/full"}, "Out of paper"}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(PrinterDeviceTest, RegularFileIsAppendedTo) {
    dir.Write("LPT1", "old|");
    LinePrinterDevice device({"MISSING", "LPT1", "/dev/full"});
    PrinterPort port(device);
    port.PrintLine("new");
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(dir.Read("LPT1"), "old|new\r\n");
}

TEST_F(PrinterDeviceTest, FailedOpenIsTriedAgainAtTheNextByte) {
    MakeFifo();
    LinePrinterDevice device({"LPT1"});
    EXPECT_EQ(FailureOf([&] { device.Send('A'); }), "Device unavailable");
    EXPECT_FALSE(device.isOpen());

    const int reader = ::open("LPT1", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    device.Send('B');
    EXPECT_EQ(Drain(reader), "B");
    ::close(reader);
}

TEST_F(PrinterDeviceTest, ReaderThatStopsReadingTimesOut) {
    const int reader = OpenSmallPipe();
    ASSERT_GE(reader, 0);
    LinePrinterDevice device({"LPT1"}, 200ms);

    std::size_t accepted = 0;
    const std::string failure = FailureOf([&] {
        for (; accepted < (1u << 20); ++accepted) device.Send('x');
    });
    EXPECT_EQ(failure, "Device timeout");
    EXPECT_EQ(Drain(reader), std::string(accepted, 'x')) << "every byte taken reaches the reader";
    ::close(reader);
}

// A stop from outside must not wait for the timeout of a stuck printer.
TEST_F(PrinterDeviceTest, AStuckByteLetsTheProgramLookElsewhere) {
    const int reader = OpenSmallPipe();
    ASSERT_GE(reader, 0);
    struct Stopped {};
    int looks = 0;
    LinePrinterDevice device({"LPT1"}, 60s, [&looks] {
        if (++looks == 3) throw Stopped{};
    });
    EXPECT_THROW(for (std::size_t sent = 0; sent < (1u << 20); ++sent) device.Send('x'), Stopped);
    EXPECT_EQ(looks, 3);
    ::close(reader);
}

TEST_F(PrinterDeviceTest, ReaderLeavingInLabelThreeEndsTheRun) {
    StationProfile profile;
    SetDefaultPhrases(profile);
    profile.rigInfo = std::string(20000, 'R');  // labels far larger than the pipe
    ContactBatch batch;
    for (int slot = 1; slot <= 5; ++slot) batch.slot(slot).callsign = "C" + std::to_string(slot);
    batch.currentSlot = 6;

    test::RecordingDevice recorder;
    PrinterPort recordingPort(recorder);
    PrintLabels(recordingPort, batch, profile);
    const std::string whole = recorder.bytes;
    const std::size_t labelThree = whole.find("\x0E* *  C3"), labelFour = whole.find("\x0E* *  C4");
    ASSERT_NE(labelFour, std::string::npos);
    const std::size_t cut = (labelThree + labelFour) / 2;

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
        PrinterPort port(device);
        EXPECT_EQ(FailureOf([&] { PrintLabels(port, batch, profile); }), "Device unavailable");
    }
    ::close(holder);
    readerThread.join();
    EXPECT_EQ(received.size(), cut);
    EXPECT_TRUE(received == whole.substr(0, cut)) << "the reader got the run's own bytes";
}

}  // namespace
}  // namespace qsl
