// SPDX-License-Identifier: GPL-3.0-or-later
// qslprint keeps the contacts it is given: every confirmed contact is in
// PENDING.ADI before the next prompt, a label run moves them to PRINTED.ADI,
// and a disk that takes nothing costs no label and no contact.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"
#include "support/pipe_printer.h"
#include "text/color.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;
using ProgramAdifTest = AdifStation;

// Calls() results are compared with this as whole vectors, so the order counts as well as the set:
// a file holding the same three calls in another order fails.
const std::vector<std::string> kThree = {"Q1AAA", "Q2BBB", "Q3CCC"};

// Keys the three contacts of kThree, the second a "thanks" one.
std::string ThreeContacts() {
    // The second time is keyed with a colon on purpose: the printing test expects it as TIME_ON
    // 1430, with the keyed form 14:30 kept in APP_QSLPRINT_TIME. The 'T' of the same contact is
    // what gives it QSL_RCVD Y.
    return ContactKeys("Q1AAA", "1423", "59", 'P') + ContactKeys("Q2BBB", "14:30", "57", 'T') +
           ContactKeys("Q3CCC", "1501", "599", 'P');
}

TEST_F(ProgramAdifTest, ThreeConfirmedContactsSurviveCtrlC) {
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));
    run.Send(ThreeContacts());
    // The file is polled first and the prompt second, so Ctrl+C is sent only once the third
    // contact is on disk and the program is back at the callsign field, not halfway through a
    // contact.
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("PENDING.ADI").size() == 3; })) << Dump(run);
    ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
    run.Send(keys::CtrlC);
    ASSERT_TRUE(run.WaitForText("Hit any key to return to system")) << Dump(run);
    ASSERT_TRUE(run.PressUntilExit("z"));

    EXPECT_EQ(Calls("PENDING.ADI"), kThree);
    // No label run took place, so PRINTED.ADI must not even be created, and the printer must not
    // have received so much as its set-up bytes.
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    EXPECT_EQ(Printed(), "");
}

TEST_F(ProgramAdifTest, PrintingMovesTheContactsToPrinted) {
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));
    // The P goes in where a fourth callsign would be keyed, and it starts the label run for the
    // three contacts.
    run.Send(ThreeContacts() + "P\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    // Both conditions are needed: an empty PENDING.ADI alone would not show that the contacts went
    // anywhere, and PRINTED.ADI alone would not show that they left the pending file.
    ASSERT_TRUE(run.WaitUntil([&] { return dir.Exists("PRINTED.ADI") && Calls("PENDING.ADI").empty(); }))
        << dir.Read("PENDING.ADI");

    const std::vector<adif::Record> printed = Records("PRINTED.ADI");
    // This has to stop the test on a mismatch, because the loop below uses the index of a printed
    // record to look into `expected`, which has three rows.
    ASSERT_EQ(printed.size(), 3u);
    // Each row holds what is particular to one contact. A field missing from a row is not checked
    // there: QSL_RCVD, for instance, is looked at for Q2BBB alone.
    const std::vector<std::vector<std::pair<const char*, const char*>>> expected = {
        {{"CALL", "Q1AAA"}, {"TIME_ON", "1423"}, {"RST_SENT", "59"}, {"APP_QSLPRINT_CARD", "P"}},
        {{"CALL", "Q2BBB"}, {"TIME_ON", "1430"}, {"RST_SENT", "57"}, {"QSL_RCVD", "Y"}, {"APP_QSLPRINT_TIME", "14:30"}},
        {{"CALL", "Q3CCC"}, {"TIME_ON", "1501"}, {"RST_SENT", "599"}},
    };
    for (std::size_t i = 0; i < printed.size(); ++i) {
        SCOPED_TRACE(printed[i].Get("CALL"));
        for (const auto& [name, value] : expected[i]) EXPECT_EQ(printed[i].Get(name), value) << name;
        // These fields are the same for the whole batch. The keyed 03-III-89 becomes QSO_DATE
        // 19890303, the Roman numeral giving the month and 89 the year 1989, while
        // APP_QSLPRINT_DATE keeps the text as keyed. BAND is derived from the frequency: 14.205
        // gives 20m.
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, const char*>>{{"QSO_DATE", "19890303"},
                                                              {"FREQ", "14.205"},
                                                              {"BAND", "20m"},
                                                              {"MODE", "SSB"},
                                                              {"QSL_SENT", "Y"},
                                                              {"QSL_SENT_VIA", "B"},
                                                              {"STATION_CALLSIGN", "Q9ABC"},
                                                              {"MY_RIG", "100 W transceiver"},
                                                              {"MY_ANTENNA", "3-element beam"},
                                                              {"APP_QSLPRINT_DATE", "03-III-89"}})
            EXPECT_EQ(printed[i].Get(name), value) << name;
        // The sending date depends on the day the test runs, so only its length is checked: eight
        // digits, as in 19890303.
        EXPECT_EQ(printed[i].Get("QSLSDATE").size(), 8u);
    }
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});
}

// The route of the station's settings, read anew for each run, goes with
// each contact it printed, and nothing else changes: the same printer bytes
// as by the bureau.
TEST_F(ProgramAdifTest, PrintedContactsCarryTheRouteOfTheSettings) {
    PtyProgram& run = StartAtMenu();
    // `recorded` is the running total in PRINTED.ADI, not the size of this batch: 3 after the
    // first run, 6 after the second. A failed ASSERT leaves only the lambda, so each call is
    // wrapped in ASSERT_NO_FATAL_FAILURE to end the test too.
    const auto printThree = [&](std::size_t recorded) {
        ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));
        run.Send(ThreeContacts() + "P\r");
        ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
        ASSERT_TRUE(run.WaitUntil([&] { return Calls("PRINTED.ADI").size() == recorded; })) << dir.Read("PRINTED.ADI");
    };
    ASSERT_NO_FATAL_FAILURE(printThree(3));
    // Taken between the two runs, so it holds the bytes of the first one alone.
    const std::string bureau = Printed();
    // The program is not restarted: it is waiting at its menu while the setting changes, and the
    // next run has to pick it up.
    dir.Write("qslprint.conf", "route = D\n");
    ASSERT_NO_FATAL_FAILURE(printThree(6));

    std::vector<std::string> routes;
    for (const adif::Record& record : Records("PRINTED.ADI")) routes.push_back(record.Get("QSL_SENT_VIA"));
    // The first three must still say B, which shows that the second run leaves earlier records as
    // they were.
    EXPECT_EQ(routes, (std::vector<std::string>{"B", "B", "B", "D", "D", "D"}));
    EXPECT_EQ(Printed(), bureau + bureau);
}

TEST_F(ProgramAdifTest, FiftyContactsDroppedAtTheFullPromptArePendingAndPrintFromThere) {
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "7.074", "CW"));
    std::string expected(kPrinterSetUp);
    std::vector<std::string> calls;
    std::string keys;
    // Times run from 1001 to 1050, so the minutes stay below 60 and each is a valid hhmm. Odd
    // slots take card P with phrase 0, even slots card T with phrase 1.
    for (int slot = 1; slot <= 50; ++slot) {
        const std::string callsign = "Q1S" + std::to_string(slot);
        const std::string time = std::to_string(1000 + slot);
        calls.push_back(callsign);
        keys += ContactKeys(callsign, time, "59", slot % 2 == 0 ? 'T' : 'P');
        expected +=
            LabelBytes({callsign, "21-XII-26", "7.074", "CW", time, "59", kDefaultPhrases[slot % 2 == 0 ? 1 : 0]});
        // The keys go out ten contacts at a time. As 50 is a multiple of 10, nothing is left in
        // `keys` after the loop; with another count the remainder would never be sent.
        if (slot % 10 == 0) {
            run.Send(keys);
            keys.clear();
        }
    }
    ASSERT_TRUE(run.WaitForTextAt(20, 33, "CONTINUE Y/N ?", 60s)) << Dump(run);
    // Answering N drops the batch without a label run, so the printer stays empty while
    // PENDING.ADI keeps all 50 in the order keyed.
    run.Send("N\r");
    ASSERT_TRUE(WaitForMenu(run, 30s)) << Dump(run);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(Calls("PENDING.ADI"), calls);

    // The second program takes over from the file alone, and its output must match byte for byte
    // what is expected for the keyed batch: one set-up, then 50 labels.
    const CommandResult tool = Qsladif("PENDING.ADI");
    EXPECT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.err, "qsladif: 50 labels printed\n");
    EXPECT_EQ(Printed(), expected);
    EXPECT_EQ(Calls("PRINTED.ADI"), calls);
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});
}

// A file size limit of 0: no file can grow. The labels still go to the
// printer (a pipe), each failed write is shown on row 25 and the batch goes
// on; INFO.DTA is as it was.
TEST_F(ProgramAdifTest, ADiskThatTakesNothingCostsNoLabel) {
    // The size limit applies to regular files and not to pipes, so with a pipe as LPT1 the label
    // bytes still get through and can be compared.
    dir.Remove("LPT1");
    dir.Write("INFO.DTA", kTomProfileLine);
    test::PipePrinter printer((dir.path() / "LPT1").string());
    ProgramOptions options = Options();
    options.program = "/bin/sh";
    // The limit makes a write fail with EFBIG instead of ending the program.
    options.arguments = {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\"", QSLPRINT_BINARY};
    PtyProgram run(options);
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));

    run.Send(ContactKeys("Q1XYZ", "1423", "59", 'P'));
    constexpr std::string_view kMessage = "Disk full - press any key";
    ASSERT_TRUE(run.WaitForTextAt(25, 1, kMessage)) << Dump(run);
    EXPECT_EQ(run.screen().Foreground(25, 1), kWhite);
    EXPECT_EQ(run.screen().Background(25, 1), kRed);
    run.Send("x");
    // The batch goes on at the next slot, and row 25 is clear again.
    ASSERT_TRUE(run.WaitUntil([&] { return !run.screen().Find("press any key"); })) << Dump(run);
    ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
    // The offer to print shows that the contact is still in the batch although it could not be
    // written to the file.
    EXPECT_TRUE(run.screen().TextAt(21, 29, "<P> TO PRINT LABELS"));

    run.Send(ContactKeys("Q2AB", "1430", "57", 'T'));
    ASSERT_TRUE(run.WaitForTextAt(25, 1, kMessage)) << Dump(run);
    run.Send("x");
    ASSERT_TRUE(run.WaitUntil([&] { return !run.screen().Find("press any key"); })) << Dump(run);
    run.Send("P\r");
    // The labels print, then PRINTED.ADI cannot be written either, and the
    // message says so.
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "Labels printed, not yet recorded: Disk full - press any key")) << Dump(run);
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);

    const std::string expected = std::string(kPrinterSetUp) +
                                 LabelBytes({"Q1XYZ", "03-III-89", "14.205", "SSB", "1423", "59", kDefaultPhrases[0]}) +
                                 LabelBytes({"Q2AB", "03-III-89", "14.205", "SSB", "1430", "57", kDefaultPhrases[1]});
    // The bytes come through a pipe and may arrive after the menu is back, hence the wait.
    EXPECT_TRUE(run.WaitUntil([&] { return printer.bytes() == expected; })) << printer.bytes();
    EXPECT_EQ(dir.Read("INFO.DTA"), kTomProfileLine);
    EXPECT_EQ(dir.Read("PENDING.ADI"), "");
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_EQ(FindStrayControl(run.output()), "");
}

}  // namespace
}  // namespace qsl::e2e
