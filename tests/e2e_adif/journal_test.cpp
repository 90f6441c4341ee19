// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs and more in one station directory, as the real binaries:
// qslprint and qsladif by turns and at once never undo each other, no
// label is printed twice and no contact is lost; a program that meets
// another's lock says so and loses nothing; the journal's files are the
// station's own and no other file is cut or replaced.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e_adif/adif_station.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;
using JournalTest = AdifStation;

// A program that meets the lock waits a few seconds before it says so.
constexpr auto kLockMessageWait = 20s;

// What qsladif says when its wait for the lock of another program is not
// short; it waits on.
constexpr std::string_view kWaitingLine = "qsladif: waiting for the station's journal, in use by another program\n";

// What a qsladif said on standard error, without the line that it waited:
// runs at once may wait for each other long on a loaded machine.
std::string WithoutWaiting(std::string said) {
    for (std::size_t at; (at = said.find(kWaitingLine)) != std::string::npos;) said.erase(at, kWaitingLine.size());
    return said;
}

// How many times each callsign's label stands in the printer's bytes.
std::map<std::string, int> LabelsPrinted(const std::string& bytes) {
    std::map<std::string, int> count;
    for (std::size_t at = bytes.find("\x0E* *  "); at != std::string::npos; at = bytes.find("\x0E* *  ", at + 1)) {
        const std::size_t start = at + 6;
        ++count[bytes.substr(start, bytes.find("  * *", start) - start)];
    }
    return count;
}

// The time of contact `i` of a log: a minute apart each.
std::string TimeOf(int i, int second = 0) {
    char text[24];
    std::snprintf(text, sizeof text, "%02d%02d%02d", i / 60 % 24, i % 60, second);
    return text;
}

// A log of `count` contacts, calls PREFIX1, PREFIX2, ...
std::string Log(const std::string& prefix, int count) {
    std::string log = "<ADIF_VER:5>3.1.4 <EOH>\n";
    for (int i = 1; i <= count; ++i) {
        const std::string call = prefix + std::to_string(i);
        const std::string time = TimeOf(i);
        log += "<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>20261220 <TIME_ON:6>" + time +
               " <BAND:3>20m <MODE:3>FT8 <RST_SENT:3>-10 <EOR>\n";
    }
    return log;
}

// The lock of the station's journal, held by the test as another program
// would hold it.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("no lock on " + path);
    }
    ~HeldLock() { Release(); }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The first sequence: qslprint cannot print, qsladif prints the
// pending contact, and qslprint, confirming another, must not put it back.
TEST_F(JournalTest, QsladifPrintsWhatQslprintCouldNotAndQslprintDoesNotPutItBack) {
    dir.Remove("LPT1");  // no printer at all
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("AA1AA", "1423", "59") + "P\r");
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "Device unavailable - press any key")) << Dump(run);
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{"AA1AA"});

    dir.Write("LPT1", "");
    const CommandResult tool = Qsladif("PENDING.ADI");
    EXPECT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.err, "qsladif: 1 label printed\n");
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});

    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("BB2BB", "1430", "57"));
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("PENDING.ADI").size() == 1; })) << Dump(run);
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{"BB2BB"});
    run.Send("P\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("PENDING.ADI").empty(); }));
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"AA1AA", "BB2BB"}));
    EXPECT_EQ(LabelsPrinted(Printed()), (std::map<std::string, int>{{"AA1AA", 1}, {"BB2BB", 1}}));
}

// Two qslprint in one station confirm by turns: each keeps the other's
// contacts, and each prints its own batch only.
TEST_F(JournalTest, TwoQslprintConfirmingByTurnsKeepEachOthersContacts) {
    PtyProgram& first = StartAtMenu();
    PtyProgram& second = Start();
    ASSERT_TRUE(WaitForMenu(second)) << Dump(second);
    ASSERT_NO_FATAL_FAILURE(StartBatch(first, "21-XII-26", "14.205", "SSB"));
    ASSERT_NO_FATAL_FAILURE(StartBatch(second, "21-XII-26", "7.074", "CW"));
    std::vector<std::string> expected;
    for (int turn = 1; turn <= 3; ++turn) {
        for (PtyProgram* run : {&first, &second}) {
            const std::string call = std::string(run == &first ? "Q1A" : "Q2B") + std::to_string(turn);
            expected.push_back(call);
            run->Send(ContactKeys(call, "1400", "59"));
            ASSERT_TRUE(run->WaitUntil([&] { return Calls("PENDING.ADI") == expected; })) << dir.Read("PENDING.ADI");
            ASSERT_TRUE(run->WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(*run);
        }
    }
    first.Send("P\r");
    ASSERT_TRUE(WaitForMenu(first)) << Dump(first);
    ASSERT_TRUE(first.WaitUntil([&] { return Calls("PRINTED.ADI").size() == 3; }));
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1A1", "Q1A2", "Q1A3"}));
    EXPECT_EQ(Calls("PENDING.ADI"), (std::vector<std::string>{"Q2B1", "Q2B2", "Q2B3"}));
    second.Send("P\r");
    ASSERT_TRUE(WaitForMenu(second)) << Dump(second);
    ASSERT_TRUE(second.WaitUntil([&] { return Calls("PENDING.ADI").empty(); }));
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1A1", "Q1A2", "Q1A3", "Q2B1", "Q2B2", "Q2B3"}));
    std::map<std::string, int> once;
    for (const std::string& call : expected) once[call] = 1;
    EXPECT_EQ(LabelsPrinted(Printed()), once);
}

// qsladif at once: two or four, each with a log of its own, or two with
// the same log. No contact is lost, and none is printed twice: the
// printer (a plain file that the runs append to at once, their bytes
// mixed) takes each run's bytes exactly once.
TEST_F(JournalTest, QsladifAtOnceLosesNothingAndPrintsNothingTwice) {
    dir.Write("INFO.DTA", kTomProfileLine);
    const std::vector<std::string> logs = {"QA", "QB", "QC", "QD", "QAbig", "QBbig", "QCbig", "QDbig"};
    std::map<std::string, std::size_t> runBytes;  // what a run of each log sends
    for (const std::string& log : logs) {
        dir.Write(log + ".adi", Log(log.substr(0, 2), log.size() > 2 ? 2000 : 50));
        ASSERT_EQ(Qsladif(log + ".adi -o " + log + ".prn").status, 0);
        runBytes[log] = dir.Read(log + ".prn").size();
    }
    // Each round starts afresh: the logs print again.
    const auto round = [&](const std::vector<std::string>& names, std::size_t contacts) {
        dir.Remove("PRINTED.ADI");
        dir.Write("LPT1", "");
        std::string command;
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            command += "\"$QSLADIF\" " + names[i] + ".adi 2>" + std::to_string(i) + ".err & ";
            bytes += runBytes[names[i]];
        }
        ASSERT_EQ(Shell(command + "wait").status, 0);
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(WithoutWaiting(dir.Read(std::to_string(i) + ".err")),
                      "qsladif: " + std::to_string(contacts) + " labels printed\n");
        const std::vector<std::string> printed = Calls("PRINTED.ADI");
        EXPECT_EQ(printed.size(), contacts * names.size());
        EXPECT_EQ(std::set<std::string>(printed.begin(), printed.end()).size(), printed.size());
        EXPECT_EQ(Printed().size(), bytes);
        EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        if (i % 3 == 0) {
            round({"QA", "QB", "QC", "QD"}, 50);
        } else {
            round({"QA", "QB"}, 50);
        }
    }
    {
        SCOPED_TRACE("four with 2,000 each");
        round({"QAbig", "QBbig", "QCbig", "QDbig"}, 2000);
    }
    // The same log twice at once: one of them prints it, the other finds
    // every contact claimed or printed, and prints nothing.
    dir.Remove("PRINTED.ADI");
    dir.Write("LPT1", "");
    ASSERT_EQ(Shell("\"$QSLADIF\" QA.adi 2>a.err & \"$QSLADIF\" QA.adi 2>b.err & wait").status, 0);
    EXPECT_EQ(Calls("PRINTED.ADI").size(), 50u);
    EXPECT_EQ(Printed().size(), runBytes["QA"]);
    const std::string said = dir.Read("a.err") + dir.Read("b.err");
    EXPECT_NE(said.find("qsladif: 50 labels printed\n"), std::string::npos) << said;
    EXPECT_NE(said.find("left out"), std::string::npos) << said;
}

// Once many contacts are printed, a run finds them through PRINTED.IDX and
// reads only what PRINTED.ADI gained since; PRINTED.ADI as it stands decides
// all the same, whatever became of it.
TEST_F(JournalTest, PrintedContactsAreFoundThroughTheirIndex) {
    dir.Write("INFO.DTA", kTomProfileLine);
    const auto run = [&](int contacts) {
        dir.Write("log.adi", Log("QM", contacts));
        return Qsladif("log.adi -o labels.prn --mark").err;
    };
    const auto said = [](int printed, int labels) {
        return "qsladif: " + std::to_string(printed) + " contacts printed already, left out (--reprint prints them " +
               "again)\nqsladif: " + std::to_string(labels) + (labels == 1 ? " label" : " labels") + " written\n";
    };
    EXPECT_EQ(run(1500), "qsladif: 1500 labels written\n");
    EXPECT_EQ(run(1502), said(1500, 2));
    ASSERT_TRUE(dir.Exists("PRINTED.IDX"));
    const std::string index = dir.Read("PRINTED.IDX");
    EXPECT_EQ(run(1503), said(1502, 1));
    EXPECT_EQ(dir.Read("PRINTED.IDX"), index);  // only a few past it: kept as it is
    // Another PRINTED.ADI in its place: the index no longer covers it.
    dir.Write("PRINTED.ADI", Log("QM", 10));
    EXPECT_EQ(run(12), said(10, 2));
    dir.Remove("PRINTED.IDX");
    EXPECT_EQ(run(13), said(12, 1));
}

// The same contacts printed again on purpose, and what --list says of them.
TEST_F(JournalTest, AContactPrintedAlreadyIsNotPrintedAgainUnlessAsked) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("wsjtx_log.adi", Log("QW", 3));
    EXPECT_EQ(Qsladif("wsjtx_log.adi").err, "qsladif: 3 labels printed\n");
    const CommandResult again = Qsladif("wsjtx_log.adi wsjtx_log.adi");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err,
              "qsladif: 3 contacts printed already, left out (--reprint prints them again)\n"
              "qsladif: no contact left to print, nothing printed\n");
    // The same contacts from another log, a few seconds apart.
    dir.Write("other.adi", "<CALL:3>qw2 <QSO_DATE:8>20261220 <TIME_ON:6>" + TimeOf(2, 40) +
                               " <FREQ:6>14.074 <MODE:3>FT8 <EOR>\n<CALL:3>QW9 <QSO_DATE:8>20261220 <TIME_ON:4>0900 "
                               "<BAND:3>20m <MODE:3>FT8 <EOR>\n");
    EXPECT_EQ(Qsladif("other.adi").err,
              "qsladif: 1 contact printed already, left out (--reprint prints them again)\n"
              "qsladif: 1 label printed\n");
    const CommandResult reprint = Qsladif("wsjtx_log.adi --reprint");
    EXPECT_EQ(reprint.err, "qsladif: 3 labels printed\n");
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"QW1", "QW2", "QW3", "QW9"}));
    EXPECT_EQ(LabelsPrinted(Printed()), (std::map<std::string, int>{{"QW1", 2}, {"QW2", 2}, {"QW3", 2}, {"QW9", 1}}));

    const CommandResult list = Qsladif("wsjtx_log.adi other.adi --list");
    EXPECT_EQ(list.status, 0) << list.err;
    const std::string today = Records("PRINTED.ADI").front().Get("QSLSDATE");
    const std::string day = today.substr(0, 4) + "-" + today.substr(4, 2) + "-" + today.substr(6, 2);
    std::istringstream lines(list.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_TRUE(line.ends_with("QSL_SENT  PRINTED")) << line;
    int printedRows = 0;
    while (std::getline(lines, line)) printedRows += line.ends_with("          " + day);
    EXPECT_EQ(printedRows, 5) << list.out;
}

// A qslprint that meets the lock of another program keeps the contact
// beside the journal without a word; its print command says so and prints
// nothing while the lock is held.
TEST_F(JournalTest, QslprintThatMeetsTheLockSaysSoAndLosesNothing) {
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    HeldLock lock(dir.File("JOURNAL.LCK"));
    run.Send(ContactKeys("Q1AAA", "1423", "59"));
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("WAITING.ADI").size() == 1; })) << Dump(run);
    ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
    EXPECT_FALSE(run.screen().Find("press any key")) << Dump(run);
    EXPECT_FALSE(dir.Exists("PENDING.ADI"));
    lock.Release();

    run.Send(ContactKeys("Q2BBB", "1430", "57"));
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("PENDING.ADI").size() == 2; })) << Dump(run);
    EXPECT_EQ(Calls("PENDING.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));

    HeldLock again(dir.File("JOURNAL.LCK"));
    run.Send("P\r");
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "Contact files in use - press any key", kLockMessageWait)) << Dump(run);
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    EXPECT_EQ(Printed(), "");
    again.Release();
    EXPECT_EQ(Calls("PENDING.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));

    // qsladif says on one line that it waits, prints nothing while the
    // lock is held, and prints once it is free.
    HeldLock third(dir.File("JOURNAL.LCK"));
    CommandResult tool;
    std::thread waiting([&] { tool = Qsladif("PENDING.ADI 2>tool.err"); });
    const auto deadline = std::chrono::steady_clock::now() + kLockMessageWait;
    while (!dir.Exists("tool.err") || dir.Read("tool.err").empty()) {
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(dir.Exists("tool.err") ? dir.Read("tool.err") : "", std::string(kWaitingLine));
    EXPECT_EQ(Printed(), "");
    third.Release();
    waiting.join();
    EXPECT_EQ(tool.status, 0);
    EXPECT_EQ(dir.Read("tool.err"), std::string(kWaitingLine) + "qsladif: 2 labels printed\n");
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));
}

// A contact confirmed while another program holds the lock is on disk
// before the next question: a SIGKILL right after it loses nothing, and the
// next program to take the lock moves it into PENDING.ADI, once.
TEST_F(JournalTest, AContactConfirmedUnderAnotherProgramsLockOutlivesAKill) {
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    HeldLock lock(dir.File("JOURNAL.LCK"));
    const std::string keys = ContactKeys("Q1AAA", "1423", "59");
    run.Send(keys.substr(0, keys.size() - 1));
    ASSERT_TRUE(run.WaitForText("Is Everything Correct")) << Dump(run);
    const std::size_t beforeYes = run.output().size();
    run.Send("Y");
    ASSERT_TRUE(run.WaitForOutput("Please Enter The Callsign", kLockMessageWait, beforeYes)) << Dump(run);
    run.Signal(SIGKILL);
    ASSERT_TRUE(run.WaitExitUnread());
    EXPECT_EQ(Calls("WAITING.ADI"), std::vector<std::string>{"Q1AAA"});
    EXPECT_FALSE(dir.Exists("PENDING.ADI"));

    // While the lock is still held, a list goes on without it and says so.
    const CommandResult held = Qsladif("--list WAITING.ADI");
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(held.err,
              "qsladif: warning: JOURNAL.LCK: Contact files in use: the contacts of WAITING.ADI are not in "
              "PENDING.ADI yet\n");
    EXPECT_NE(held.out.find("Q1AAA"), std::string::npos) << held.out;
    lock.Release();

    for (int look = 0; look < 2; ++look) {
        const CommandResult list = Qsladif("PENDING.ADI --list");
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_NE(list.out.find("Q1AAA"), std::string::npos) << list.out;
        EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{"Q1AAA"});
        EXPECT_EQ(dir.Read("WAITING.ADI"), "");
    }
    const CommandResult tool = Qsladif("PENDING.ADI");
    EXPECT_EQ(tool.err, "qsladif: 1 label printed\n");
    EXPECT_EQ(Calls("PRINTED.ADI"), std::vector<std::string>{"Q1AAA"});
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});
    EXPECT_EQ(LabelsPrinted(Printed()), (std::map<std::string, int>{{"Q1AAA", 1}}));
}

// A contact kept beside the journal is printed once, by whichever program
// comes first: qsladif takes it in before it reads PENDING.ADI, and the
// qslprint that confirmed it neither puts it back nor prints it again.
TEST_F(JournalTest, AContactKeptBesideTheJournalPrintsOnce) {
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    HeldLock lock(dir.File("JOURNAL.LCK"));
    run.Send(ContactKeys("Q1AAA", "1423", "59"));
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("WAITING.ADI").size() == 1; })) << Dump(run);
    lock.Release();

    const CommandResult tool = Qsladif("PENDING.ADI");
    EXPECT_EQ(tool.err, "qsladif: 1 label printed\n");
    EXPECT_EQ(Calls("PRINTED.ADI"), std::vector<std::string>{"Q1AAA"});
    EXPECT_EQ(dir.Read("WAITING.ADI"), "");

    run.Send(ContactKeys("Q2BBB", "1430", "57"));
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("PENDING.ADI").size() == 1; })) << Dump(run);
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{"Q2BBB"});
    run.Send("P\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("PENDING.ADI").empty(); })) << Dump(run);
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));
    EXPECT_EQ(LabelsPrinted(Printed()), (std::map<std::string, int>{{"Q1AAA", 1}, {"Q2BBB", 1}}));
}

// The journal's files are plain files of the station's own. PENDING.ADI
// linked to a device or to another user's file is refused, and the batch
// goes on with the contact kept; PRINTED.ADI linked to a text file of the
// station's own keeps the text and takes the records after it.
TEST_F(JournalTest, FilesThatAreNotTheJournalsAreRefusedAndNoneIsCut) {
    std::filesystem::create_symlink("/dev/zero", dir.path() / "PENDING.ADI");
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("Q1AAA", "1423", "59"));
    ASSERT_TRUE(run.WaitForTextAt(25, 1, "PENDING.ADI: not a plain file - press any key")) << Dump(run);
    run.Send("x");
    ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);

    // Now a link to a file of another user (root only can make one).
    const bool root = ::geteuid() == 0;
    const std::string theirs = dir.Write("theirs.txt", "not a log, and not yours\n");
    dir.Remove("PENDING.ADI");
    std::filesystem::create_symlink(theirs, dir.path() / "PENDING.ADI");
    if (root) {
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        run.Send(ContactKeys("Q2BBB", "1430", "57"));
        ASSERT_TRUE(run.WaitForTextAt(25, 1, "PENDING.ADI: not your file - press any key")) << Dump(run);
        run.Send("x");
        ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
        EXPECT_EQ(dir.Read("theirs.txt"), "not a log, and not yours\n");
        dir.Write("log.adi", "<CALL:5>Q9ZZZ <EOR>\n");
        const CommandResult tool = Qsladif("log.adi");
        EXPECT_EQ(tool.status, 1);
        EXPECT_EQ(tool.err, "qsladif: PENDING.ADI: not your file, nothing printed\n");
    }

    // The link goes: the contacts kept in memory are written at the next
    // save, and print.
    dir.Remove("PENDING.ADI");
    const std::string note(2000, 'x');
    dir.Write("notes.txt", note);
    std::filesystem::create_symlink(dir.File("notes.txt"), dir.path() / "PRINTED.ADI");
    run.Send(ContactKeys("Q3CCC", "1501", "599") + "P\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    const std::vector<std::string> all =
        root ? std::vector<std::string>{"Q1AAA", "Q2BBB", "Q3CCC"} : std::vector<std::string>{"Q1AAA", "Q3CCC"};
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("PRINTED.ADI") == all; })) << dir.Read("PRINTED.ADI");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "PRINTED.ADI"));
    EXPECT_EQ(dir.Read("notes.txt").substr(0, note.size()), note);
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});
}

// A PENDING.ADI that another program damaged: each damage is kept in a
// rescue copy of its own, qsladif says so, and the contacts it printed
// leave the file all the same.
TEST_F(JournalTest, ADamagedPendingFileIsKeptAsItWasAndQsladifSaysSo) {
    dir.Write("INFO.DTA", kTomProfileLine);
    const std::string first =
        "<EOH>\r\n<CALL:5>Q0OLD <QSO_DATE:8>20261220 <TIME_ON:4>1200 <BAND:3>20m <MODE:3>FT8 "
        "<EOR>\r\n<CALL:9>Q0BAD <EOR>\r\n";
    dir.Write("PENDING.ADI", first);
    dir.Write("log.adi", "<CALL:5>Q0OLD <QSO_DATE:8>20261220 <TIME_ON:6>120010 <BAND:3>20m <MODE:3>FT8 <EOR>\n");
    const CommandResult tool = Qsladif("log.adi");
    EXPECT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.err,
              "qsladif: warning: PENDING.ADI: record 2 at byte 89: the record ends before its <EOR>; kept as it "
              "was in PENDING.ADI.broken\n"
              "qsladif: 1 label printed\n");
    EXPECT_EQ(dir.Read("PENDING.ADI.broken"), first);
    EXPECT_EQ(Calls("PENDING.ADI"), std::vector<std::string>{});

    // A second damage, met by qslprint's confirm: a copy of its own.
    const std::string second = "<EOH>\r\n<CALL:5>Q0TWO <EOR>\r\n<CALL:20>Q0CUT";
    dir.Write("PENDING.ADI", second);
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21-XII-26", "14.205", "SSB"));
    run.Send(ContactKeys("Q1AAA", "1423", "59"));
    ASSERT_TRUE(run.WaitUntil([&] { return dir.Exists("PENDING.ADI.broken-2"); })) << Dump(run);
    EXPECT_EQ(dir.Read("PENDING.ADI.broken"), first);
    EXPECT_EQ(dir.Read("PENDING.ADI.broken-2"), second);
    ASSERT_TRUE(run.WaitUntil([&] {
        const adif::File file = adif::Read(dir.Read("PENDING.ADI"));
        return file.problems.empty() && file.records.size() == 2;
    }));
    EXPECT_EQ(Calls("PENDING.ADI"), (std::vector<std::string>{"Q0TWO", "Q1AAA"}));
}

// The end of another program's PRINTED.ADI is never cut: its text stays,
// and the new records start after it as records of their own.
TEST_F(JournalTest, TheEndOfAnotherProgramsPrintedFileIsKept) {
    dir.Write("INFO.DTA", kTomProfileLine);
    const std::vector<std::pair<std::string, std::string>> tails = {
        {"a last record with a shortened value", "<EOH>\n<CALL:5>Q0OLD <EOR>\n<CALL:7>Q0CUT <EOR>\n"},
        {"a trailing note", "<EOH>\n<CALL:5>Q0OLD <EOR>\nprinted by hand up to here"},
        {"a last record without <EOR>", "<EOH>\n<CALL:5>Q0OLD <EOR>\n<CALL:5>Q0ENO <MODE:2>CW\n"},
        {"a header without <EOH>", "Exported log\n<ADIF_VER:5>3.1.4\n<PROGRAMID:4>Mine\n"},
    };
    int round = 0;
    for (const auto& [what, before] : tails) {
        SCOPED_TRACE(what);
        dir.Write("PRINTED.ADI", before);
        const std::string call = "Q" + std::to_string(++round) + "NEW";
        dir.Write("log.adi", "<CALL:5>" + call + " <QSO_DATE:8>20261220 <EOR>\n");
        const CommandResult tool = Qsladif("log.adi");
        EXPECT_EQ(tool.status, 0) << tool.err;
        const std::string after = dir.Read("PRINTED.ADI");
        EXPECT_EQ(after.substr(0, before.size()), before);
        const adif::File file = adif::Read(after);
        EXPECT_TRUE(file.problems.empty()) << file.problems.front().Text();
        ASSERT_FALSE(file.records.empty());
        EXPECT_EQ(file.records.back().Get("CALL"), call);
        EXPECT_EQ(file.records.back().Get("QSL_SENT"), "Y");
    }
}

}  // namespace
}  // namespace qsl::e2e
