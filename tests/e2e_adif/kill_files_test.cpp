// SPDX-License-Identifier: GPL-3.0-or-later
// qslprint killed outright while it keys and prints a batch: whenever the
// kill lands, PENDING.ADI and PRINTED.ADI read whole, hold only contacts
// that were keyed, and the next run and qsladif carry on from them.

#include <signal.h>

#include <set>
#include <string>
#include <thread>

#include "e2e_adif/adif_station.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;
using KilledRunTest = AdifStation;

constexpr int kRuns = 16;
// Run i sends the kill i steps after the keys: from at once to past the
// end of the label run.
constexpr auto kDelayStep = 1ms;

TEST_F(KilledRunTest, LeavesBothFilesReadable) {
    std::set<std::string> keyed;
    for (int runIndex = 0; runIndex < kRuns; ++runIndex) {
        SCOPED_TRACE(::testing::Message() << "run " << runIndex);
        std::string keys;
        for (int contact = 1; contact <= 3; ++contact) {
            const std::string call = "Q" + std::to_string(contact) + "K" + std::to_string(runIndex);
            keyed.insert(call);
            keys += ContactKeys(call, "1423", "59", 'P');
        }
        {
            PtyProgram& run = StartAtMenu();
            ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));
            run.Send(keys + "P\r");
            std::this_thread::sleep_for(kDelayStep * runIndex);
            run.Signal(SIGKILL);
            ASSERT_TRUE(run.WaitExit());
        }
        for (const char* name : {"PENDING.ADI", "PRINTED.ADI"}) {
            const std::string bytes = dir.Read(name);
            const adif::File file = adif::Read(bytes);
            // At most a cut-short append after the last whole record.
            EXPECT_TRUE(file.problems.empty() ||
                        (file.problems.size() == 1 && file.problems[0].offset >= file.endOfLastRecord))
                << name << ": " << file.problems[0].Text();
            for (const adif::Record& record : file.records) EXPECT_TRUE(keyed.contains(record.Get("CALL"))) << name;
        }
    }
    // A run that is not killed appends after whatever the kills left.
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));
    run.Send(ContactKeys("Q9END", "1500", "59", 'P') + "P\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    ASSERT_TRUE(run.WaitUntil([&] { return !Calls("PRINTED.ADI").empty() && Calls("PRINTED.ADI").back() == "Q9END"; }));
    EXPECT_TRUE(adif::Read(dir.Read("PRINTED.ADI")).problems.empty());
    const CommandResult list = Qsladif("PRINTED.ADI PENDING.ADI --all --list");
    EXPECT_EQ(list.status, 0) << list.err;
}

}  // namespace
}  // namespace qsl::e2e
