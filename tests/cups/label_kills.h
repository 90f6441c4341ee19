// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Label runs under kills: rounds of qslprint's P and qsladif runs in one
// station, on a sheet stock (Avery L7160) and now and then on the strip, to
// a plain-file LPT1 or through a slow CUPS queue, often two at once, one of
// them sent SIGKILL, SIGTERM or SIGINT at a random moment of its run. After
// each round, once the lock is taken as the next program takes it (the jobs
// settled, the claims of killed runs let go), the station is checked:
//   - PENDING.ADI and PRINTED.ADI read without a problem;
//   - every contact confirmed in qslprint stands once in PENDING.ADI or
//     PRINTED.ADI; a log's contact stands at most once in the two, and in
//     PRINTED.ADI when its run said it printed; every contact recorded as
//     printed has a label on a page or strip that reached the printer;
//   - no two labels that reached the printer lie on one label of the
//     sheets, and NEXTLABEL.DTA is past every one of them and past the
//     labels that open print jobs hold; after a round that no signal
//     touched, it stands just past the round's last label.
// The rounds follow a seed: the same seed plays the same rounds again (the
// moments within a run are the machine's).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "journal/station_journal.h"

namespace qsl::test {

class CupsServer;

struct LabelKillFigures {
    std::uint32_t seed = 0;
    int rounds = 0, pageRounds = 0, cupsRounds = 0, twoAtOnce = 0;
    // By signal, program and moment: "SIGTERM qsladif cups late".
    std::map<std::string, int> kills;
    int signalsTooLate = 0;  // the run was over before its moment came
    int labelsPrinted = 0, documentsRead = 0;
    int labelsUnused = 0;     // taken off the sheet by a run that a signal cut short, never printed
    int printedAgain = 0;     // contacts whose label printed twice: cut short after printing, before the record
    int temporariesLeft = 0;  // temporary files of killed programs still there after a round
    std::set<std::string> temporariesOf;  // the files they are of
    int messagesShown = 0;                // printer or journal messages qslprint showed
    Mended mended;                        // what the checker's lock mended
    std::vector<std::string> faults;
};

// Plays `rounds` rounds from `seed` in a station of its own, through a slow
// queue on `server`; stops after the first round that finds a fault.
LabelKillFigures RunLabelKills(CupsServer& server, int rounds, std::uint32_t seed);

// The figures in a few lines; the faults, each with the seed that plays
// them again, after them.
std::string Describe(const LabelKillFigures& figures);

}  // namespace qsl::test
