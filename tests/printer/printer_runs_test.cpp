// SPDX-License-Identifier: GPL-3.0-or-later
// The station's printer as the real binaries meet it: what qsladif and
// qslprint say of a printer that cannot be used (the device named, and
// why), and of a full disk behind a plain-file LPT1.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_adif/adif_station.h"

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

}  // namespace
}  // namespace qsl::e2e
