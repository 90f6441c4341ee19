// SPDX-License-Identifier: GPL-3.0-or-later
// The station's printer as the real binaries meet it: what qsladif and
// qslprint say of a printer that cannot be used (the device named, and
// why), and of a full disk behind a plain-file LPT1; two runs into one
// named pipe, one after the other.

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_adif/adif_station.h"
#include "support/pdf_text.h"

namespace qsl::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kLog =
    "<CALL:5>Q1XYZ <QSO_DATE:8>20261220 <TIME_ON:4>1830 <BAND:3>20m <MODE:3>FT8 <EOR>\n"
    "<CALL:4>Q2AB <QSO_DATE:8>20261220 <TIME_ON:4>1845 <BAND:3>40m <MODE:3>FT8 <EOR>\n";

class PrinterRuns : public AdifStation {
protected:
    void SetUp() override {
        dir.Write("INFO.DTA", kTomProfileLine);
        dir.Write("log.adi", kLog);
    }
    // Nothing was recorded as printed.
    void ExpectNothingRecorded() const { EXPECT_FALSE(dir.Exists("PRINTED.ADI")); }
};

struct UnusableCase {
    const char* name;
    void (*prepare)(const fs::path& dir);
    const char* why;  // qsladif's word for it
};

void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

class UnusablePrinter : public PrinterRuns, public testing::WithParamInterface<UnusableCase> {};

// qsladif names the device and why it cannot be used; qslprint shows the
// printer's message alone on its bottom row, as ever.
TEST_P(UnusablePrinter, IsNamedWithWhyAndNothingIsRecorded) {
    const UnusableCase& c = GetParam();
    dir.Remove("LPT1");
    c.prepare(dir.path());
    const CommandResult run = Qsladif("log.adi");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("qsladif: printer LPT1: Device unavailable: ") + c.why + "\n");
    ExpectNothingRecorded();

    PtyProgram& program = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(program, "21-XII-26", "14.205", "SSB"));
    program.Send(ContactKeys("Q1AAA", "1423", "59") + "P\r");
    ASSERT_TRUE(program.WaitForTextAt(25, 1, "Device unavailable - press any key")) << Dump(program);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UnusablePrinter,
    testing::Values(
        UnusableCase{"read_only_file",
                     [](const fs::path& dir) {
                         std::ofstream(dir / "LPT1").put('x');
                         fs::permissions(dir / "LPT1", fs::perms::owner_read | fs::perms::group_read);
                     },
                     "read-only"},
        UnusableCase{"directory", [](const fs::path& dir) { fs::create_directory(dir / "LPT1"); }, "a directory"},
        UnusableCase{"dangling_link", [](const fs::path& dir) { fs::create_symlink("labels/gone", dir / "LPT1"); },
                     "a link to labels/gone, which leads to nothing"},
        // qsladif runs here with no terminal of its own: /dev/tty leads
        // nowhere. qslprint, in its terminal, is refused the same.
        UnusableCase{"terminal", [](const fs::path& dir) { fs::create_symlink("/dev/tty", dir / "LPT1"); },
                     "a link to /dev/tty, which has no device behind it"}),
    [](const testing::TestParamInfo<UnusableCase>& info) { return std::string(info.param.name); });

// A plain-file LPT1 on a disk with no room left: "Disk full", not "Out of
// paper", and nothing counted printed.
class FullDiskPrinter : public PrinterRuns {
protected:
    void SetUp() override {
        PrinterRuns::SetUp();
        fs::create_directory(small_);
        if (::mount("tmpfs", small_.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
        mounted_ = true;
        std::ofstream filler(small_ / "filler", std::ios::binary);
        while (filler.put('f')) filler.flush();
        filler.close();
        std::ofstream(small_ / "labels").close();
        LinkPrinter("small/labels");
    }
    void TearDown() override {
        EndRuns();
        if (mounted_) ::umount2(small_.c_str(), MNT_DETACH);
        PrinterRuns::TearDown();
    }

    fs::path small_ = dir.path() / "small";
    bool mounted_ = false;
};

TEST_F(FullDiskPrinter, IsDiskFullInBothPrograms) {
    for (const char* stock : {"strip", "Avery L7160"}) {
        SCOPED_TRACE(stock);
        dir.Write("qslprint.conf", std::string("stock = ") + stock + "\n");
        const CommandResult run = Qsladif("log.adi");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "qsladif: printer LPT1: Disk full\n");
        ExpectNothingRecorded();
    }
    dir.Remove("qslprint.conf");
    PtyProgram& program = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(program, "21-XII-26", "14.205", "SSB"));
    program.Send(ContactKeys("Q1AAA", "1423", "59") + "P\r");
    ASSERT_TRUE(program.WaitForTextAt(25, 1, "Disk full - press any key")) << Dump(program);
}

// A log of `count` contacts, the calls numbered from `first`.
std::string NumberedLog(int first, int count) {
    std::string log;
    for (int n = first; n < first + count; ++n)
        log += "<CALL:6>Q" + std::to_string(100000 + n).substr(1) +
               " <QSO_DATE:8>20261220 <TIME_ON:4>1830 <BAND:3>20m <MODE:3>FT8 <EOR>\n";
    return log;
}

// A plain-file LPT1 on a page stock holds the last run's PDF, and every
// run's PDF is kept in a file of its own beside it, named in qsladif's
// message: no run is lost to the next.
TEST_F(PrinterRuns, APlainFileKeepsEveryPageRunsPdf) {
    dir.Write("qslprint.conf", "stock = Avery L7160\n");
    dir.Write("second.adi", NumberedLog(7, 1));
    const CommandResult first = Qsladif("log.adi");
    EXPECT_EQ(first.err, "qsladif: 2 labels printed, kept as LPT1-1.pdf\n");
    const CommandResult second = Qsladif("second.adi");
    EXPECT_EQ(second.err, "qsladif: 1 label printed, kept as LPT1-2.pdf\n");
    EXPECT_EQ(dir.Read("LPT1"), dir.Read("LPT1-2.pdf"));
    EXPECT_EQ(test::ReadPdfText(dir.Read("LPT1-1.pdf")).Find("Q1XYZ").size(), 1u);
    EXPECT_EQ(test::ReadPdfText(dir.Read("LPT1-1.pdf")).Find("Q2AB").size(), 1u);
    EXPECT_EQ(test::ReadPdfText(dir.Read("LPT1-2.pdf")).Find("Q00007").size(), 1u);

    PtyProgram& program = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(program, "21-XII-26", "14.205", "SSB"));
    program.Send(ContactKeys("Q1AAA", "1423", "59") + "P\r");
    ASSERT_TRUE(program.WaitUntil([&] { return dir.Exists("LPT1-3.pdf"); })) << Dump(program);
    ASSERT_TRUE(WaitForMenu(program)) << Dump(program);
    EXPECT_EQ(test::ReadPdfText(dir.Read("LPT1-3.pdf")).Find("Q1AAA").size(), 1u);
    EXPECT_EQ(test::ReadPdfText(dir.Read("LPT1-1.pdf")).Find("Q1XYZ").size(), 1u);
}

// LPT1 a named pipe whose reader takes 4 KiB every 10 ms: a run of 1,500
// labels and one of 5 started while the first still writes reach the
// reader one whole after the other, each as it prints alone.
TEST_F(PrinterRuns, TwoRunsIntoOneNamedPipeNeverRunIntoEachOther) {
    dir.Write("long.adi", NumberedLog(1, 1500));
    dir.Write("short.adi", NumberedLog(2001, 5));
    const CommandResult longAlone = Qsladif("-o - long.adi");
    const CommandResult shortAlone = Qsladif("-o - short.adi");
    ASSERT_EQ(longAlone.status, 0) << longAlone.err;
    ASSERT_GT(longAlone.out.size(), 200'000u);

    dir.Remove("LPT1");
    ASSERT_EQ(::mkfifo(dir.File("LPT1").c_str(), 0600), 0);
    const int reader = ::open(dir.File("LPT1").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    std::atomic<bool> stop = false;
    std::string received;
    std::thread slow([&] {
        char block[4096];
        while (!stop) {
            pollfd waiting{reader, POLLIN, 0};
            ::poll(&waiting, 1, 20);
            const ssize_t count = ::read(reader, block, sizeof block);
            if (count > 0) received.append(block, static_cast<std::size_t>(count));
            std::this_thread::sleep_for(10ms);
        }
    });
    const CommandResult both = Shell(
        "\"$QSLADIF\" long.adi 2>long.err & sleep 0.5; \"$QSLADIF\" short.adi 2>short.err; s=$?; wait $! && exit $s");
    stop = true;
    slow.join();
    char rest[4096];
    for (ssize_t count; (count = ::read(reader, rest, sizeof rest)) > 0;)
        received.append(rest, static_cast<std::size_t>(count));
    ::close(reader);
    EXPECT_EQ(both.status, 0) << dir.Read("long.err") << dir.Read("short.err");
    EXPECT_EQ(dir.Read("long.err"), "qsladif: 1500 labels printed\n");
    EXPECT_EQ(dir.Read("short.err"), "qsladif: 5 labels printed\n");
    EXPECT_EQ(received.size(), longAlone.out.size() + shortAlone.out.size());
    EXPECT_TRUE(received == longAlone.out + shortAlone.out || received == shortAlone.out + longAlone.out)
        << "the runs ran into each other at byte "
        << std::mismatch(received.begin(), received.end(), longAlone.out.begin(), longAlone.out.end()).first -
               received.begin();
}

}  // namespace
}  // namespace qsl::e2e
