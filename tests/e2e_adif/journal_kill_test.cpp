// SPDX-License-Identifier: GPL-3.0-or-later
// The journal under SIGKILL: qslprint keying and printing and qsladif
// running at once in one station directory, one of them killed at a random
// moment, 150 times in all (five shards of 30). After each kill, once the
// lock is taken as the next program takes it:
//   - PENDING.ADI and PRINTED.ADI read without a problem;
//   - no confirmed contact is missing, and no contact that a qsladif run
//     said it printed;
//   - no contact is both printed and pending (no job can be open here: the
//     printer is a plain file), and none stands twice in PRINTED.ADI;
//   - no temporary file is left.
// Each shard writes its figures on standard output.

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

constexpr int kShards = 5;
constexpr int kKillsPerShard = 30;
constexpr auto kLongWait = 30s;  // a program that waits for another's lock, on a loaded machine

enum class Victim { Keying, Printing, Qsladif };

struct Figures {
    std::map<Victim, int> kills;
    int confirmed = 0, printedByQsladif = 0;
    int leftAppends = 0, leftTemporaries = 0;  // what kills left, seen at once
    int leftWaiting = 0;                       // contacts confirmed under another's lock, not yet taken in
    Mended mended;
};

class JournalKill : public AdifStation, public ::testing::WithParamInterface<int> {
protected:
    // Looks, under the lock but mending nothing, at what a kill left: an
    // append in progress noted in JOURNAL.LCK, temporary files.
    void Inspect(Figures& figures) const {
        const int fd = ::open(dir.File("JOURNAL.LCK").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        ::flock(fd, LOCK_EX);
        const std::string state = dir.Read("JOURNAL.LCK");
        figures.leftAppends += state.find("\nintent ") != std::string::npos;
        if (dir.Exists("WAITING.ADI"))
            figures.leftWaiting += static_cast<int>(adif::Read(dir.Read("WAITING.ADI")).records.size());
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            figures.leftTemporaries += entry.path().filename().string().find(".tmp") != std::string::npos;
        ::close(fd);
    }

    // Takes the lock as the next program would (mending what the kill left,
    // letting the claims of killed runs go as the next run does), and
    // checks the journal while holding it.
    void Check(const std::set<std::string>& kept, Figures& figures) {
        JournalOptions options;
        options.directory = dir.path().string();
        options.lockWait = kLongWait;
        Journal journal(options);
        Journal::Session session = journal.Lock();
        if (session.SettleJobs()) session.SavePending();
        figures.mended += session.mended();

        const adif::File pending = adif::Read(dir.Read("PENDING.ADI"));
        const adif::File printed = adif::Read(dir.Read("PRINTED.ADI"));
        EXPECT_TRUE(pending.problems.empty()) << pending.problems.front().Text();
        EXPECT_TRUE(printed.problems.empty()) << printed.problems.front().Text();
        std::set<std::string> calls, printedIds;
        for (const adif::Record& record : printed.records) {
            calls.insert(record.Get("CALL"));
            EXPECT_TRUE(printedIds.insert(record.Get("APP_QSLPRINT_ID")).second)
                << record.Get("CALL") << " stands twice in PRINTED.ADI";
        }
        for (const adif::Record& record : pending.records) {
            calls.insert(record.Get("CALL"));
            EXPECT_FALSE(printedIds.contains(record.Get("APP_QSLPRINT_ID")))
                << record.Get("CALL") << " is printed and pending";
        }
        for (const std::string& call : kept) EXPECT_TRUE(calls.contains(call)) << call << " is lost";
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
};

const char* NameOf(Victim victim) {
    switch (victim) {
        case Victim::Keying: return "keying";
        case Victim::Printing: return "printing";
        case Victim::Qsladif: return "qsladif";
    }
    return "";
}

TEST_P(JournalKill, The150KillsLeaveTheJournalWhole) {
    const int shard = GetParam();
    std::mt19937 random(static_cast<std::uint32_t>(20261221 + shard));
    const auto chance = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    dir.Write("INFO.DTA", kTomProfileLine);

    Figures figures;
    std::set<std::string> kept;  // confirmed in qslprint, or printed by a qsladif run that said so
    std::unique_ptr<PtyProgram> qslprint;
    for (int round = 0;
         figures.kills[Victim::Keying] + figures.kills[Victim::Printing] + figures.kills[Victim::Qsladif] <
         kKillsPerShard;
         ++round) {
        SCOPED_TRACE("shard " + std::to_string(shard) + " round " + std::to_string(round));
        if (!qslprint) {
            qslprint = std::make_unique<PtyProgram>(Options());
            ASSERT_TRUE(WaitForMenu(*qslprint, kLongWait)) << Dump(*qslprint);
        }
        ASSERT_NO_FATAL_FAILURE(StartBatch(*qslprint, "21-XII-26", "14.205", "SSB"));

        const int contacts = chance(1, 4);
        const int qsladifAt = chance(0, contacts);  // before which contact qsladif starts (contacts: before P)
        const bool fromLog = chance(0, 1) == 1;
        const Victim victim = static_cast<Victim>(chance(0, 2));
        const int victimContact = chance(0, contacts - 1);
        std::vector<std::string> logCalls;
        std::unique_ptr<PtyProgram> qsladif;
        bool qslprintKilled = false;

        const auto startQsladif = [&] {
            if (fromLog) {
                std::string log;
                for (int i = 0; i < 3; ++i) {
                    logCalls.push_back("L" + std::to_string(shard) + "R" + std::to_string(round) + "N" +
                                       std::to_string(i));
                    log += "<CALL:" + std::to_string(logCalls.back().size()) + ">" + logCalls.back() +
                           " <QSO_DATE:8>20261220 <TIME_ON:4>120" + std::to_string(i) +
                           " <BAND:3>20m <MODE:3>FT8 <EOR>\n";
                }
                dir.Write("log.adi", log);
            }
            qsladif = StartQsladif({fromLog ? "log.adi" : "PENDING.ADI"});
            if (victim == Victim::Qsladif) {
                std::this_thread::sleep_for(std::chrono::microseconds(chance(0, 30000)));
                qsladif->Signal(SIGKILL);
                ASSERT_TRUE(qsladif->WaitExit(kLongWait));
                ++figures.kills[Victim::Qsladif];
                Inspect(figures);
            }
        };

        for (int i = 0; i < contacts && !qslprintKilled; ++i) {
            if (i == qsladifAt) {
                ASSERT_NO_FATAL_FAILURE(startQsladif());
            }
            const std::string call =
                "K" + std::to_string(shard) + "R" + std::to_string(round) + "C" + std::to_string(i);
            qslprint->Send(call + "\r");
            ASSERT_TRUE(qslprint->WaitForTextAt(17, 12, "Enter The Time", kLongWait)) << Dump(*qslprint);
            qslprint->Send("1423\r59\rPY");
            if (victim == Victim::Keying && i == victimContact) {
                std::this_thread::sleep_for(std::chrono::microseconds(chance(0, 4000)));
                qslprint->Signal(SIGKILL);
                ASSERT_TRUE(qslprint->WaitExit(kLongWait));
                ++figures.kills[Victim::Keying];
                Inspect(figures);
                qslprintKilled = true;
                break;
            }
            ASSERT_TRUE(qslprint->WaitForTextAt(17, 15, "Please Enter The Callsign", kLongWait)) << Dump(*qslprint);
            ASSERT_FALSE(qslprint->screen().Find("press any key")) << Dump(*qslprint);
            kept.insert(call);
            ++figures.confirmed;
        }
        if (!qslprintKilled) {
            if (qsladifAt == contacts) {
                ASSERT_NO_FATAL_FAILURE(startQsladif());
            }
            qslprint->Send("P\r");
            if (victim == Victim::Printing) {
                std::this_thread::sleep_for(std::chrono::microseconds(chance(0, 15000)));
                qslprint->Signal(SIGKILL);
                ASSERT_TRUE(qslprint->WaitExit(kLongWait));
                ++figures.kills[Victim::Printing];
                Inspect(figures);
                qslprintKilled = true;
            } else {
                ASSERT_TRUE(WaitForMenu(*qslprint, kLongWait)) << Dump(*qslprint);
            }
        }
        if (qsladif && victim != Victim::Qsladif) {
            const std::optional<ExitStatus> status = qsladif->WaitExit(kLongWait);
            ASSERT_TRUE(status);
            const bool printed = status->exited && status->code == 0 &&
                                 (qsladif->output().find("labels printed") != std::string::npos ||
                                  qsladif->output().find("label printed") != std::string::npos);
            if (printed && fromLog) {
                kept.insert(logCalls.begin(), logCalls.end());
                figures.printedByQsladif += static_cast<int>(logCalls.size());
            }
        }
        if (qslprintKilled) {
            EXPECT_EQ(FindStrayControl(qslprint->output()), "");
            qslprint.reset();
        }
        ASSERT_NO_FATAL_FAILURE(Check(kept, figures));
    }
    if (qslprint) {
        EXPECT_EQ(FindStrayControl(qslprint->output()), "");
    }

    std::cout << "journal kill test, shard " << shard << ": " << kKillsPerShard << " kills ("
              << figures.kills[Victim::Keying] << " " << NameOf(Victim::Keying) << ", "
              << figures.kills[Victim::Printing] << " " << NameOf(Victim::Printing) << ", "
              << figures.kills[Victim::Qsladif] << " " << NameOf(Victim::Qsladif) << "); " << figures.confirmed
              << " contacts confirmed, " << figures.printedByQsladif
              << " printed from a log; left by a kill: " << figures.leftAppends << " appends in progress, "
              << figures.leftTemporaries << " temporary files, " << figures.leftWaiting
              << " contacts in WAITING.ADI; mended by the checker: " << figures.mended.appendsCut
              << " half appends cut back, " << figures.mended.appendsWhole << " whole appends noted, "
              << figures.mended.settlesFinished << " records of runs finished, " << figures.mended.claimsReleased
              << " claims of killed runs released, " << figures.mended.temporariesRemoved
              << " temporary files removed, " << figures.mended.waitingTaken << " contacts taken in from WAITING.ADI\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, JournalKill, ::testing::Range(0, kShards));

}  // namespace
}  // namespace qsl::e2e
