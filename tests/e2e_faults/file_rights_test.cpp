// SPDX-License-Identifier: GPL-3.0-or-later
// Who owns the files the program writes, and what their permission bits
// allow: a save keeps the profile's owner, a printer file without a write
// bit is refused as the profile is, and the temporary files of a save that
// was killed are cleared away by the next one (those of PENDING.ADI at the
// start, never at a confirm).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e_faults/fault_checks.h"

namespace qsl::faults {
namespace {

using pty::PtyProgram;

// Saves the profile from the editor (G) and waits for the menu again.
bool SaveFromTheEditor(PtyProgram& run) {
    if (!WaitForMenuPrompt(run)) return false;
    run.Send("2\r");
    if (!WaitForEditor(run)) return false;
    run.Send("G\r");
    return WaitForMenuPrompt(run);
}

struct stat StatOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// Run by root (through sudo, say) on a user's profile.
TEST(ProfileSave, KeepsTheOwnerGroupAndModeOfTheFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the file to someone else";
    ProgramStation station{kProfile};
    const std::filesystem::path profile = station.dir.path() / "INFO.DTA";
    ASSERT_EQ(::chown(profile.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(profile.c_str(), 0640), 0);
    PtyProgram run(station.Options());
    ASSERT_TRUE(SaveFromTheEditor(run));
    const struct stat saved = StatOf(profile);
    EXPECT_EQ(saved.st_uid, 4321u);
    EXPECT_EQ(saved.st_gid, 4322u);
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    EXPECT_EQ(station.Profile(), kProfile);
}

// Without a single write bit the printer file is read-only, also for root.
TEST(ReadOnlyPrinterFile, IsDeviceUnavailableAndStaysEmpty) {
    ProgramStation station{kProfile};
    const std::filesystem::path printer = station.dir.path() / "LPT1";
    ASSERT_EQ(::chmod(printer.c_str(), 0444), 0);
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment"));
    run.Send("y\r");
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "Device unavailable - press any key")) << run.screen().RowText(25);
    run.Send("x");
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_EQ(std::filesystem::file_size(printer), 0u);
}

// The number of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(KilledSaveLeftovers, OfEndedProcessesAreRemovedByTheNextSave) {
    ProgramStation station{kProfile};
    const std::string stale = "INFO.DTA.tmp" + std::to_string(EndedProcess()) + "-0";
    // This test's own process runs: its file may be a save in progress.
    const std::string running = "INFO.DTA.tmp" + std::to_string(::getpid()) + "-2";
    const std::vector<std::string> others = {running, "INFO.DTA.tmp", "INFO.DTA.tmpx-1", "INFO.DTA.bak",
                                             "OTHER.DTA.tmp1-0"};
    station.dir.Write(stale, "\"HA");
    for (const std::string& name : others) station.dir.Write(name, "keep");
    PtyProgram run(station.Options());
    ASSERT_TRUE(SaveFromTheEditor(run));
    EXPECT_FALSE(station.dir.Exists(stale));
    for (const std::string& name : others) EXPECT_EQ(station.dir.Read(name), "keep") << name;
    EXPECT_EQ(station.Profile(), kProfile);
}

// A confirm appends to PENDING.ADI and lists no directory: the leftovers of
// killed saves of PENDING.ADI are looked for once, at the start. One left
// after the start stays through a confirm (and goes at the next start).
TEST(KilledSaveLeftovers, OfPendingGoAtTheStartAndAreNotLookedForAtAConfirm) {
    ProgramStation station{kProfile};
    const std::string beforeStart = "PENDING.ADI.tmp" + std::to_string(EndedProcess()) + "-0";
    const std::string afterStart = "PENDING.ADI.tmp" + std::to_string(EndedProcess()) + "-1";
    station.dir.Write(beforeStart, "<CALL:1>");
    PtyProgram run(station.Options());
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_FALSE(station.dir.Exists(beforeStart));

    station.dir.Write(afterStart, "<CALL:1>");
    run.Send("1\r");
    ASSERT_TRUE(run.WaitForTextAt(17, 11, "Please Enter The Date")) << pty::Dump(run);
    run.Send("03-III-89\r14.205\rSSB\rDL2XYZ\r1200\r599\rPY");
    ASSERT_TRUE(run.WaitUntil([&] {
        return station.dir.Exists("PENDING.ADI") && station.dir.Read("PENDING.ADI").find("DL2XYZ") != std::string::npos;
    })) << pty::Dump(run);
    EXPECT_EQ(station.dir.Read(afterStart), "<CALL:1>");
}

}  // namespace
}  // namespace qsl::faults
