// SPDX-License-Identifier: GPL-3.0-or-later
// Contacts confirmed while another program holds the journal's lock, under
// SIGKILL: qslprint killed at a random moment about its confirm, which goes
// to WAITING.ADI, and the qsladif that takes them into PENDING.ADI killed
// at a random moment of its start. After each round, once the lock is
// taken as the next program takes it:
//   - PENDING.ADI reads without a problem and WAITING.ADI is empty;
//   - every contact whose confirm came back (the next question showed)
//     stands in PENDING.ADI, and no contact stands there twice.
// The test writes its figures on standard output.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e_adif/adif_station.h"
#include "journal/station_journal.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;
using WaitingKill = AdifStation;

constexpr int kRounds = 40;
constexpr auto kLongWait = 30s;  // on a loaded machine

struct Figures {
    int qslprintKills = 0, qsladifKills = 0;
    int halfWaiting = 0;     // kills of qslprint that left a record cut off in WAITING.ADI
    int leftWaiting = 0;     // contacts in WAITING.ADI after a kill of qsladif
    int takenTwiceSafe = 0;  // of those, already in PENDING.ADI: a kill between the fold and the emptying
    Mended mended;
};

// The contact ids of a file's records.
std::multiset<std::string> IdsOf(const adif::File& file) {
    std::multiset<std::string> ids;
    for (const adif::Record& record : file.records) ids.insert(record.Get("APP_QSLPRINT_ID"));
    return ids;
}

TEST_F(WaitingKill, KillsAboutAConfirmUnderAnotherProgramsLockLoseAndDoubleNothing) {
    std::mt19937 random(20270105);
    const auto chance = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    dir.Write("INFO.DTA", kTomProfileLine);

    Figures figures;
    std::set<std::string> kept;
    std::unique_ptr<PtyProgram> qslprint;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (!qslprint) {
            qslprint = std::make_unique<PtyProgram>(Options());
            ASSERT_TRUE(WaitForMenu(*qslprint, kLongWait)) << Dump(*qslprint);
            ASSERT_NO_FATAL_FAILURE(StartBatch(*qslprint, "21-XII-26", "14.205", "SSB"));
        }
        {
            // Another program holds the lock while qslprint confirms two
            // contacts; the second one's confirm may be killed.
            const int lock = ::open(dir.File("JOURNAL.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(lock, 0);
            ASSERT_EQ(::flock(lock, LOCK_EX), 0);
            const bool killConfirm = chance(0, 1) == 1;
            for (int i = 0; i < 2; ++i) {
                const std::string call = "K" + std::to_string(round) + "C" + std::to_string(i);
                qslprint->Send(call + "\r");
                ASSERT_TRUE(qslprint->WaitForTextAt(17, 12, "Enter The Time", kLongWait)) << Dump(*qslprint);
                qslprint->Send("1423\r59\rP");
                ASSERT_TRUE(qslprint->WaitForText("Is Everything Correct", kLongWait)) << Dump(*qslprint);
                const std::size_t beforeYes = qslprint->output().size();
                qslprint->Send("Y");
                if (killConfirm && i == 1) {
                    // About the end of the confirm's short try for the lock.
                    std::this_thread::sleep_for(std::chrono::microseconds(chance(90'000, 110'000)));
                    qslprint->Signal(SIGKILL);
                    ASSERT_TRUE(qslprint->WaitExit(kLongWait));
                    if (qslprint->output().find("Please Enter The Callsign", beforeYes) != std::string::npos)
                        kept.insert(call);
                    ++figures.qslprintKills;
                    figures.halfWaiting +=
                        dir.Exists("WAITING.ADI") &&
                        adif::ReadEach(
                            dir.Read("WAITING.ADI"), [](const adif::RecordView&) {}, adif::Start::BetweenRecords)
                            .endsOpen;
                    EXPECT_EQ(FindStrayControl(qslprint->output()), "");
                    qslprint.reset();
                    break;
                }
                ASSERT_TRUE(qslprint->WaitForOutput("Please Enter The Callsign", kLongWait, beforeYes))
                    << Dump(*qslprint);
                ASSERT_FALSE(qslprint->screen().Find("press any key")) << Dump(*qslprint);
                kept.insert(call);
            }
            ::close(lock);
        }

        // The next program takes them in; it may be killed on the way.
        std::unique_ptr<PtyProgram> qsladif = StartQsladif({"PENDING.ADI", "--list"});
        if (chance(0, 3) > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(chance(0, 20'000)));
            qsladif->Signal(SIGKILL);
            ++figures.qsladifKills;
        }
        ASSERT_TRUE(qsladif->WaitExit(kLongWait));
        if (dir.Exists("WAITING.ADI")) {
            const std::multiset<std::string> waiting = IdsOf(adif::Read(dir.Read("WAITING.ADI")));
            const std::multiset<std::string> pending =
                dir.Exists("PENDING.ADI") ? IdsOf(adif::Read(dir.Read("PENDING.ADI"))) : std::multiset<std::string>();
            figures.leftWaiting += static_cast<int>(waiting.size());
            for (const std::string& id : waiting) figures.takenTwiceSafe += pending.contains(id);
        }

        JournalOptions options;
        options.directory = dir.path().string();
        options.lockWait = kLongWait;
        Journal journal(options);
        figures.mended += journal.Lock().mended();
        const adif::File pending = adif::Read(dir.Read("PENDING.ADI"));
        EXPECT_TRUE(pending.problems.empty()) << pending.problems.front().Text();
        EXPECT_EQ(dir.Read("WAITING.ADI"), "");
        std::map<std::string, int> calls;
        for (const adif::Record& record : pending.records) ++calls[record.Get("CALL")];
        for (const auto& [call, times] : calls) EXPECT_EQ(times, 1) << call << " stands twice in PENDING.ADI";
        for (const std::string& call : kept) EXPECT_TRUE(calls.contains(call)) << call << " is lost";
        if (HasFailure()) break;
    }
    std::cout << "waiting kill test: " << kRounds << " rounds, " << figures.qslprintKills
              << " kills of qslprint at a confirm (" << figures.halfWaiting
              << " of them leaving a record cut off in WAITING.ADI), " << figures.qsladifKills
              << " of qsladif taking contacts in; " << kept.size()
              << " contacts confirmed and kept; left by a kill of qsladif: " << figures.leftWaiting
              << " contacts in WAITING.ADI, " << figures.takenTwiceSafe
              << " of them in PENDING.ADI already; taken in by the checker: " << figures.mended.waitingTaken
              << ", half appends cut back: " << figures.mended.appendsCut << "\n";
}

}  // namespace
}  // namespace qsl::e2e
