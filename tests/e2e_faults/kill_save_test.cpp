// SPDX-License-Identifier: GPL-3.0-or-later
// The program killed outright while the profile editor saves: whenever the
// kill lands, "INFO.DTA" holds the old line or the new one, never a mix or a
// stump, and what a kill mid-write leaves beside it is a half-written
// temporary file that nothing ever reads and the next save removes.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "e2e_faults/fault_checks.h"

namespace qsl::faults {
namespace {

using pty::PtyProgram;

constexpr int kShards = 3;
constexpr int kRunsPerShard = 10;
// Run i sends the kill i steps after the save command: from at once to a
// few milliseconds on, past the end of the save.
constexpr auto kDelayStep = 200us;

std::set<std::string> Temporaries(const ProgramStation& station) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(station.dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("INFO.DTA.tmp")) names.insert(name);
    }
    return names;
}

// Changes the rig in the editor, ready to save; false if a screen did not come.
bool ChangeRig(PtyProgram& run, const std::string& rig) {
    if (!WaitForMenuPrompt(run)) return false;
    run.Send("2\r");
    if (!WaitForEditor(run)) return false;
    run.Send("R\r");
    if (!run.WaitForTextAt(21, 17, "PLEASE ENTER YOUR RIG INFO: ")) return false;
    run.Send(rig + "\r");
    return run.WaitForTextAt(9, 33, rig) && WaitForEditor(run);
}

class KilledSave : public ::testing::TestWithParam<int> {};

TEST_P(KilledSave, LeavesTheOldOrTheNewProfileWhole) {
    ProgramStation station{kProfile};
    std::set<std::string> leftovers;
    for (int runIndex = GetParam(); runIndex < kShards * kRunsPerShard; runIndex += kShards) {
        SCOPED_TRACE(::testing::Message() << "run " << runIndex);
        const std::string before = station.Profile();
        const std::string rig = "RIG-" + std::to_string(runIndex);
        const std::string after = ProfileLine("HANS", "DL1ABC", rig, "DIPOLE");
        {
            PtyProgram run(station.Options());
            ASSERT_TRUE(ChangeRig(run, rig));
            run.Send("G\r");
            std::this_thread::sleep_for(kDelayStep * runIndex);
            run.Signal(SIGKILL);
            const std::optional<pty::ExitStatus> status = run.WaitExit();
            ASSERT_TRUE(status);
            EXPECT_EQ(status->signal, SIGKILL);
        }
        const std::string last = station.Profile();
        EXPECT_TRUE(last == before || last == after) << last;

        // At most one new temporary file, and only a start of the new line.
        const std::set<std::string> now = Temporaries(station);
        int fresh = 0;
        for (const std::string& name : now) {
            if (leftovers.contains(name)) continue;
            ++fresh;
            EXPECT_TRUE(after.starts_with(station.dir.Read(name))) << name;
        }
        EXPECT_LE(fresh, 1);
        leftovers = now;
    }

    // The leftovers do not disturb the next run: it loads what the file holds,
    // saves whole and clears them away.
    PtyProgram run(station.Options());
    ASSERT_TRUE(ChangeRig(run, "LAST"));
    run.Send("G\r");
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_EQ(station.Profile(), ProfileLine("HANS", "DL1ABC", "LAST", "DIPOLE"));
    EXPECT_EQ(Temporaries(station), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Shards, KilledSave, ::testing::Range(0, kShards));

}  // namespace
}  // namespace qsl::faults
