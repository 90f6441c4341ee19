// SPDX-License-Identifier: GPL-3.0-or-later
// A station on a disk that fills up or may not be written, as the real
// binaries meet it: qsladif checks before its first label that the journal
// can be written and prints nothing when it cannot; qslprint prints all the
// same, says "printed, not yet recorded", keeps the contacts from being
// printed again meanwhile, and records them at the next save.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"
#include "picture_names.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;

// A station directory on a small file system of its own ("small" in the
// test's directory), printing to the test directory's LPT1, so that the
// labels need no room there.
class SmallDiskStation : public AdifStation {
protected:
    void SetUp() override {
        std::filesystem::create_directory(small_);
        if (::mount("tmpfs", small_.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
        mounted_ = true;
        test::CopyPictures(dir.path(), small_);
        dir.Write("small/INFO.DTA", kTomProfileLine);
        std::filesystem::create_symlink(dir.File("LPT1"), small_ / "LPT1");
    }
    void TearDown() override {
        EndRuns();
        if (mounted_) ::umount2(small_.c_str(), MNT_DETACH);
        AdifStation::TearDown();
    }

    PtyProgram& StartSmall() {
        ProgramOptions options = Options();
        options.workDir = small_.string();
        return AtMenu(Start(options));
    }

    // Fills the disk up to its last byte.
    void Fill() {
        std::ofstream filler(small_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
        filler.close();
        std::ofstream last(small_ / "filler2", std::ios::binary);
        while (last.put('f')) last.flush();
    }
    void Free() {
        std::filesystem::remove(small_ / "filler");
        std::filesystem::remove(small_ / "filler2");
    }
    void ReadOnly(bool readOnly) {
        ASSERT_EQ(::mount(nullptr, small_.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=256k"), 0)
            << std::strerror(errno);
    }

    std::vector<std::string> SmallCalls(const std::string& name) const { return Calls("small/" + name); }

    std::filesystem::path small_ = dir.path() / "small";

private:
    bool mounted_ = false;
};

TEST_F(SmallDiskStation, AFullDiskAtTheRunCostsNoLabelAndPrintsNothingTwice) {
    PtyProgram& run = StartSmall();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("Q1AAA", "1423", "59") + ContactKeys("Q2BBB", "1430", "57") +
             ContactKeys("Q3CCC", "1501", "599"));
    ASSERT_TRUE(run.WaitUntil([&] { return SmallCalls("PENDING.ADI").size() == 3; })) << Dump(run);
    ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);

    Fill();
    run.Send("P\r");
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "Labels printed, not yet recorded: Disk full - press any key")) << Dump(run);
    const std::string labels = Printed();
    EXPECT_EQ(labels, std::string(kPrinterSetUp) +
                          LabelBytes({"Q1AAA", "21-XII-26", "14.205", "SSB", "1423", "59", kDefaultPhrases[0]}) +
                          LabelBytes({"Q2BBB", "21-XII-26", "14.205", "SSB", "1430", "57", kDefaultPhrases[0]}) +
                          LabelBytes({"Q3CCC", "21-XII-26", "14.205", "SSB", "1501", "599", kDefaultPhrases[0]}));

    // Meanwhile another program may not print them again: qsladif waits
    // its half minute for the lock, and gives up.
    const CommandResult tool = Qsladif("--station small small/PENDING.ADI");
    EXPECT_EQ(tool.status, 1);
    EXPECT_EQ(tool.err,
              "qsladif: waiting for the station's journal, in use by another program\n"
              "qsladif: small/JOURNAL.LCK: Contact files in use, nothing printed\n");
    EXPECT_EQ(Printed(), labels);

    // Room again: the next save records them, and they leave PENDING.ADI.
    Free();
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("Q4DDD", "1600", "59"));
    // PRINTED.ADI takes them first, then they leave PENDING.ADI.
    ASSERT_TRUE(run.WaitUntil([&] {
        return SmallCalls("PRINTED.ADI").size() == 3 && SmallCalls("PENDING.ADI").size() == 1;
    })) << Dump(run);
    EXPECT_EQ(SmallCalls("PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB", "Q3CCC"}));
    EXPECT_EQ(SmallCalls("PENDING.ADI"), std::vector<std::string>{"Q4DDD"});
    const CommandResult after = Qsladif("--station small small/PENDING.ADI");
    EXPECT_EQ(after.err, "qsladif: 1 label printed\n");

    // qsladif on a full disk prints nothing.
    Fill();
    dir.Write("log.adi", "<CALL:5>Q5EEE <QSO_DATE:8>20261220 <EOR>\n");
    const std::string before = Printed();
    const CommandResult full = Qsladif("--station small log.adi");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "qsladif: small/PENDING.ADI: Disk full, nothing printed\n");
    EXPECT_EQ(Printed(), before);
    Free();
}

TEST_F(SmallDiskStation, AReadOnlyStationPrintsFromQslprintAndNotFromQsladif) {
    dir.Write("log.adi", "<CALL:5>Q5EEE <QSO_DATE:8>20261220 <EOR>\n");
    ReadOnly(true);
    const CommandResult tool = Qsladif("--station small log.adi");
    EXPECT_EQ(tool.status, 1);
    EXPECT_EQ(tool.err, "qsladif: small/JOURNAL.LCK: Path/File access error, nothing printed\n");
    EXPECT_EQ(Printed(), "");

    PtyProgram& run = StartSmall();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("Q1AAA", "1423", "59"));
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "Path/File access error - press any key")) << Dump(run);
    run.Send("x");
    ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
    run.Send("P\r");
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "Labels printed, not yet recorded: Path/File access error - press any key"))
        << Dump(run);
    EXPECT_EQ(Printed(), std::string(kPrinterSetUp) +
                             LabelBytes({"Q1AAA", "21-XII-26", "14.205", "SSB", "1423", "59", kDefaultPhrases[0]}));
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);

    // Written again, the next save records the label that printed.
    ReadOnly(false);
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("Q2BBB", "1430", "57"));
    // The contact is appended first, then the label owed is recorded.
    ASSERT_TRUE(run.WaitUntil([&] {
        return SmallCalls("PENDING.ADI").size() == 1 && SmallCalls("PRINTED.ADI").size() == 1;
    })) << Dump(run);
    EXPECT_EQ(SmallCalls("PRINTED.ADI"), std::vector<std::string>{"Q1AAA"});
    EXPECT_EQ(SmallCalls("PENDING.ADI"), std::vector<std::string>{"Q2BBB"});

    // What is still owed when the program ends gets a last try.
    ReadOnly(true);
    run.Send("P\r");
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "Labels printed, not yet recorded: Path/File access error")) << Dump(run);
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    ReadOnly(false);
    run.Send("99\r");
    ASSERT_TRUE(run.WaitForTextAt(22, 32, "ARE YOU SURE ?? ")) << Dump(run);
    run.Send("y");
    ASSERT_TRUE(run.WaitExit(10s));
    EXPECT_EQ(SmallCalls("PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));
    EXPECT_EQ(SmallCalls("PENDING.ADI"), std::vector<std::string>{});
}

}  // namespace
}  // namespace qsl::e2e
