// SPDX-License-Identifier: GPL-3.0-or-later
// The station's journal on its own: what a program killed at any write
// leaves is mended by the next one, the tail of another program's file is
// kept as it is, rescue copies are never overwritten, files that are not
// the journal's are refused, and print jobs are settled by what the
// printer's side says of them.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "files/failure.h"
#include "journal/journal_run.h"
#include "journal/station_journal.h"
#include "journal/station_log.h"
#include "support/station_dir.h"
#include "support/tom_profile.h"

namespace qsl {
namespace {

using namespace std::chrono_literals;

// Stands for a SIGKILL: thrown from the middle of a write, past every
// handler of the journal.
struct Killed {};

// A disk on which the program dies at its `killAt`-th write, half-way
// through it; `atFlushes`: counting the flushes too, at which it dies with
// the bytes written and not yet flushed.
class KillingDisk : public FileOutput {
public:
    explicit KillingDisk(int killAt, bool atFlushes = false) : killAt_(killAt), atFlushes_(atFlushes) {}
    long Write(int fd, const char* data, std::size_t size) override {
        if (steps_++ == killAt_) {
            FileOutput::Write(fd, data, size / 2);
            throw Killed{};
        }
        return FileOutput::Write(fd, data, size);
    }
    int Sync(int fd) override {
        if (atFlushes_ && steps_++ == killAt_) throw Killed{};
        return FileOutput::Sync(fd);
    }

private:
    int killAt_;
    bool atFlushes_;
    int steps_ = 0;
};

adif::Date Today() { return {2026, 12, 21}; }

ContactRecord Keyed(const std::string& callsign, const StationProfile& profile) {
    return {callsign, "14.205", "SSB", "21-XII-26", "1423", profile.pleasePhrase, "59"};
}

adif::File ReadFile(const test::StationDir& dir, const std::string& name) { return adif::Read(dir.Read(name)); }

std::vector<std::string> Calls(const test::StationDir& dir, const std::string& name) {
    std::vector<std::string> calls;
    for (const adif::Record& record : ReadFile(dir, name).records) calls.push_back(record.Get("CALL"));
    return calls;
}

JournalOptions Options(FileOutput* output = nullptr) {
    JournalOptions options;
    options.output = output;
    options.today = Today;
    options.lockWait = 200ms;
    return options;
}

// A record of another log, as qsladif reads it.
adif::Record LogRecord(const std::string& call, const std::string& time) {
    return adif::Read("<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>20261220 <TIME_ON:" +
                      std::to_string(time.size()) + ">" + time + " <BAND:3>20m <MODE:3>FT8 <EOR>")
        .records.at(0);
}

std::vector<JournalRun::Contact> FromLog(const std::vector<adif::Record>& records) {
    std::vector<JournalRun::Contact> contacts;
    for (const adif::Record& record : records) contacts.push_back({record, JournalRun::From::Log});
    return contacts;
}

// What a kill leaves, once the next program has taken the lock: both files
// whole, every contact that was confirmed or recorded still there, none
// both printed and pending, none printed twice.
void ExpectMended(const test::StationDir& dir, const std::set<std::string>& kept) {
    { Journal(Options()).Lock(); }
    const adif::File pending = ReadFile(dir, "PENDING.ADI");
    const adif::File printed = ReadFile(dir, "PRINTED.ADI");
    EXPECT_TRUE(pending.problems.empty()) << pending.problems.front().Text();
    EXPECT_TRUE(printed.problems.empty()) << printed.problems.front().Text();
    std::set<std::string> calls, printedIds;
    for (const adif::Record& record : printed.records) {
        calls.insert(record.Get("CALL"));
        EXPECT_TRUE(printedIds.insert(record.Get("APP_QSLPRINT_ID")).second) << "printed twice: " << record.Get("CALL");
    }
    for (const adif::Record& record : pending.records) {
        calls.insert(record.Get("CALL"));
        EXPECT_FALSE(printedIds.contains(record.Get("APP_QSLPRINT_ID")))
            << "printed and pending: " << record.Get("CALL");
    }
    for (const std::string& call : kept) EXPECT_TRUE(calls.contains(call)) << "lost: " << call;
}

// A program killed at each write in turn, while it confirms contacts,
// prints them, and prints from another log: the next program finds the
// journal whole, and the contacts where they belong.
TEST(StationJournal, AKillAtAnyWriteIsMendedByTheNextProgram) {
    const StationProfile profile = test::TomProfile();
    Mended total;
    int kills = 0;
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE("killed at write " + std::to_string(killAt));
        test::StationDir dir;
        KillingDisk disk(killAt);
        std::set<std::string> kept;  // confirmed, or recorded as printed
        bool finished = false;
        try {
            StationLog log(".", &disk, Today);
            log.StartBatch();
            for (const char* call : {"Q1AAA", "Q2BBB", "Q3CCC"}) {
                log.Confirmed(Keyed(call, profile), profile);
                kept.insert(call);
            }
            log.BeginRun(2);
            log.Printed({});
            log.StartBatch();
            log.Confirmed(Keyed("Q4DDD", profile), profile);
            kept.insert("Q4DDD");
            Journal journal(Options(&disk));
            JournalRun run(journal, FromLog({LogRecord("Q5EEE", "1200"), LogRecord("Q6FFF", "1201")}), {});
            run.Printed({});
            kept.insert("Q5EEE");
            kept.insert("Q6FFF");
            finished = true;
        } catch (const Killed&) {
            ++kills;
        }
        {
            Journal journal(Options());
            const Journal::Session session = journal.Lock();
            total.appendsCut += session.mended().appendsCut;
            total.appendsWhole += session.mended().appendsWhole;
            total.settlesFinished += session.mended().settlesFinished;
            total.claimsReleased += session.mended().claimsReleased;
        }
        ExpectMended(dir, kept);
        if (finished) break;
    }
    EXPECT_GE(kills, 8);
    // Every kind of mending happened at least once.
    EXPECT_GT(total.appendsCut, 0);
    EXPECT_GT(total.settlesFinished, 0);
}

// Appends look at the tail of a file only: a broken record in the middle
// of PENDING.ADI is left as it is by a confirm.
TEST(StationJournal, AConfirmLooksAtTheTailOnly) {
    test::StationDir dir;
    const std::string before = "<EOH>\r\n<CALL:5>Q0OLD <EOR>\r\n<CALL:x>Q0BAD <EOR>\r\n<CALL:5>Q0NEW <EOR>\r\n";
    dir.Write("PENDING.ADI", before);
    const StationProfile profile = test::TomProfile();
    StationLog log(".", nullptr, Today);
    log.Confirmed(Keyed("Q1AAA", profile), profile);
    EXPECT_EQ(dir.Read("PENDING.ADI").substr(0, before.size()), before);
    EXPECT_FALSE(dir.Exists("PENDING.ADI.broken"));
    EXPECT_EQ(Calls(dir, "PENDING.ADI"), (std::vector<std::string>{"Q0OLD", "Q0NEW", "Q1AAA"}));
}

// A PENDING.ADI of records alone, one of which holds "<EOH>" in a value,
// is saved with a header of its own: the value is no header's end.
TEST(StationJournal, AValueThatHoldsEohEndsNoHeader) {
    test::StationDir dir;
    adif::Record first, second;
    first.Set("CALL", "Q0ONE");
    first.Set("COMMENT", "see <EOH> here");
    second.Set("CALL", "Q0TWO");
    dir.Write("PENDING.ADI", adif::FormatRecord(first) + adif::FormatRecord(second));
    Journal journal(Options());
    {
        Journal::Session session = journal.Lock();
        std::vector<adif::Record>& pending = session.pending();
        ASSERT_EQ(pending.size(), 2u);
        pending.erase(pending.begin());
        session.SavePending();
    }
    const adif::File saved = adif::Read(dir.Read("PENDING.ADI"));
    EXPECT_TRUE(saved.hasHeader);
    EXPECT_TRUE(saved.problems.empty());
    EXPECT_EQ(Calls(dir, "PENDING.ADI"), std::vector<std::string>{"Q0TWO"});
}

// The tail of another program's PRINTED.ADI stays as it is, and the new
// records follow it as records of their own.
TEST(StationJournal, TheTailOfAnotherProgramIsKept) {
    const struct {
        const char* what;
        std::string tail;
        std::vector<std::string> calls;  // read back, with the new Q1XYZ
    } cases[] = {
        {"a trailing note", "<CALL:5>Q0OLD <EOR>\r\nend of log", {"Q0OLD", "Q1XYZ"}},
        {"no line end", "<CALL:5>Q0OLD <EOR>", {"Q0OLD", "Q1XYZ"}},
        {"a shortened value", "<CALL:5>Q0OLD <EOR>\r\n<CALL:7>Q0CUT <EOR>\r\n", {"Q0OLD", "Q0CUT <", "Q1XYZ"}},
        {"a record without <EOR>", "<CALL:5>Q0OLD <EOR>\r\n<CALL:5>Q0ENO <MODE:2>CW", {"Q0OLD", "Q0ENO", "Q1XYZ"}},
        {"a value cut short", "<CALL:5>Q0OLD <EOR>\r\n<CALL:5>Q0SHO <NAME:20>Tom", {"Q0OLD", "Q0SHO", "Q1XYZ"}},
        {"a tag never closed", "<CALL:5>Q0OLD <EOR>\r\n<CALL:5>Q0TAG <NAME:3", {"Q0OLD", "Q1XYZ"}},
        {"a header without <EOH>", "Log export\r\n<ADIF_VER:5>3.1.4\r\n<PROGRAMID:3>XYZ\r\n", {"Q1XYZ"}},
    };
    for (const auto& [what, tail, calls] : cases) {
        SCOPED_TRACE(what);
        test::StationDir dir;
        const std::string before = (std::string(what) == "a header without <EOH>" ? "" : "<EOH>\r\n") + tail;
        dir.Write("PRINTED.ADI", before);
        Journal journal(Options());
        JournalRun run(journal, FromLog({LogRecord("Q1XYZ", "1423")}), {});
        ASSERT_EQ(run.records().size(), 1u);
        run.Printed({});
        const std::string after = dir.Read("PRINTED.ADI");
        EXPECT_EQ(after.substr(0, before.size()), before);
        const adif::File file = adif::Read(after);
        EXPECT_TRUE(file.problems.empty() || std::string(what) == "a tag never closed");
        std::vector<std::string> read;
        for (const adif::Record& record : file.records) read.push_back(record.Get("CALL"));
        EXPECT_EQ(read, calls);
        EXPECT_EQ(file.records.back().Get("QSL_SENT"), "Y");
    }
}

// Each damage of PENDING.ADI gets a rescue copy of its own.
TEST(StationJournal, RescueCopiesAreNeverOverwritten) {
    test::StationDir dir;
    std::vector<std::string> notices;
    JournalOptions options = Options();
    options.notice = [&notices](const std::string& text) { notices.push_back(text); };
    Journal journal(options);
    const std::string first = "<EOH>\r\n<CALL:5>Q0ONE <EOR>\r\n<CALL:9>Q0BAD <EOR>\r\n";
    const std::string second = "<EOH>\r\n<CALL:5>Q0TWO <EOR>\r\n<CALL:x>Q0BAD <EOR>\r\n";
    dir.Write("PENDING.ADI", first);
    journal.Lock().AppendPending({LogRecord("Q1AAA", "1200")});
    dir.Write("PENDING.ADI", second);
    {
        Journal::Session session = journal.Lock();
        session.pending();
        session.SavePending();
    }
    EXPECT_EQ(dir.Read("PENDING.ADI.broken"), first);
    EXPECT_EQ(dir.Read("PENDING.ADI.broken-2"), second);
    EXPECT_EQ(Calls(dir, "PENDING.ADI"), std::vector<std::string>{"Q0TWO"});
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0],
              "PENDING.ADI: record 2 at byte 28: the record ends before its <EOR>; kept as it was in "
              "PENDING.ADI.broken");
    EXPECT_EQ(notices[1].substr(notices[1].size() - 20), "PENDING.ADI.broken-2");
}

// PENDING.ADI as the journal writes it: 300 records, the first with a
// comment of `pad` bytes, which moves every record after it.
std::string WrittenPending(std::size_t pad) {
    test::StationDir seed;
    std::vector<adif::Record> many;
    for (int i = 0; i < 300; ++i) many.push_back(LogRecord("Q" + std::to_string(i) + "AA", "1200"));
    if (pad > 0) many.front().Set("COMMENT", std::string(pad, 'x'));
    Journal journal(Options());
    journal.Lock().AppendPending(many);
    return seed.Read("PENDING.ADI");
}

// PENDING.ADI is read a piece at a time, each record held against the bytes
// it came from: a file of many records as the journal writes it needs no
// rescue copy, wherever its pieces end (after a record's <EOR>, before its
// line end, among them), and one that differs anywhere from that, by a byte
// deep in it, gets one.
TEST(StationJournal, ARescueCopyIsKeptOfAFileThatIsNotAsWrittenAnywhere) {
    for (std::size_t pad = 0; pad < 100; ++pad) {
        SCOPED_TRACE(pad);
        test::StationDir dir;
        dir.Write("PENDING.ADI", WrittenPending(pad));
        Journal journal(Options());
        {
            Journal::Session session = journal.Lock();
            EXPECT_EQ(session.pending().size(), 300u);
            session.SavePending();
        }
        EXPECT_FALSE(dir.Exists("PENDING.ADI.broken"));
    }
    const std::string written = WrittenPending(0);
    ASSERT_GT(written.size(), 16384u);
    const std::size_t deep = written.find("<CALL:6>Q200AA");
    ASSERT_NE(deep, std::string::npos);
    const std::size_t header = written.find("<EOH>\r\n") + 7;
    std::string lowerTag = written;
    lowerTag.replace(deep, 5, "<call");
    std::string blankBetween = written;
    blankBetween.insert(deep, " ");
    const struct {
        const char* what;
        std::string bytes;
        bool rescued;
    } cases[] = {
        {"as written", written, false},
        {"records without a header", written.substr(header), false},
        {"a tag in small letters", lowerTag, true},
        {"a blank between two records", blankBetween, true},
        {"a note after the last record", written + "a note\r\n", true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        test::StationDir dir;
        dir.Write("PENDING.ADI", each.bytes);
        Journal journal(Options());
        {
            Journal::Session session = journal.Lock();
            EXPECT_EQ(session.pending().size(), 300u);
            session.SavePending();
        }
        EXPECT_EQ(dir.Exists("PENDING.ADI.broken"), each.rescued);
        if (each.rescued) {
            EXPECT_EQ(dir.Read("PENDING.ADI.broken"), each.bytes);
        }
        EXPECT_EQ(Calls(dir, "PENDING.ADI").size(), 300u);
    }
}

// The journal's files are plain files of the station's own: a device, a
// named pipe, a directory or a link to another user's file is refused and
// left as it is; a link to a file of the link's owner is written through.
TEST(StationJournal, FilesThatAreNotTheJournalsAreRefused) {
    const StationProfile profile = test::TomProfile();
    const auto confirmFails = [&](const test::StationDir& dir, const std::string& message) {
        StationLog log(".", nullptr, Today);
        try {
            log.Confirmed(Keyed("Q1AAA", profile), profile);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), message);
        }
        (void)dir;
    };
    {
        test::StationDir dir;
        std::filesystem::create_symlink("/dev/zero", dir.path() / "PENDING.ADI");
        confirmFails(dir, "PENDING.ADI: not a plain file");
    }
    {
        test::StationDir dir;
        ASSERT_EQ(::mkfifo(dir.File("PENDING.ADI").c_str(), 0600), 0);
        confirmFails(dir, "PENDING.ADI: not a plain file");
    }
    {
        test::StationDir dir;
        std::filesystem::create_symlink("/dev/zero", dir.path() / "WAITING.ADI");
        confirmFails(dir, "WAITING.ADI: not a plain file");
    }
    {
        test::StationDir dir;
        std::filesystem::create_directory(dir.path() / "PRINTED.ADI");
        StationLog log(".", nullptr, Today);
        log.Confirmed(Keyed("Q1AAA", profile), profile);
        log.BeginRun(1);
        try {
            log.Printed({});
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Labels printed, not yet recorded: PRINTED.ADI: not a plain file");
        }
    }
    if (::geteuid() == 0) {
        for (const std::string name : {"PENDING.ADI", "WAITING.ADI"}) {
            test::StationDir other;  // made first: the last one made is the current directory
            test::StationDir dir;
            const std::string theirs = other.Write("theirs.txt", "a file of another user\n");
            ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
            std::filesystem::create_symlink(theirs, dir.path() / name);
            confirmFails(dir, name + ": not your file");
            EXPECT_EQ(other.Read("theirs.txt"), "a file of another user\n");
        }
    }
    {
        test::StationDir elsewhere;
        test::StationDir dir;
        elsewhere.Write("pending.adi", "");
        std::filesystem::create_symlink(elsewhere.File("pending.adi"), dir.path() / "PENDING.ADI");
        StationLog log(".", nullptr, Today);
        log.Confirmed(Keyed("Q1AAA", profile), profile);
        log.BeginRun(1);  // a rewrite through the link
        log.NotPrinted({});
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "PENDING.ADI"));
        EXPECT_EQ(adif::Read(elsewhere.Read("pending.adi")).records.size(), 1u);
    }
}

// Another program that holds the lock past the wait: the contact is kept
// and written at the next save. A program that says it waits says so once.
TEST(StationJournal, ALockHeldByAnotherProgram) {
    test::StationDir dir;
    const int held = ::open(dir.File("JOURNAL.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    JournalOptions options = Options();
    int told = 0;
    options.waiting = [&told] { ++told; };
    options.waitingAfter = 50ms;
    Journal journal(options);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            journal.Lock();
            ADD_FAILURE() << "no failure";
        } catch (const JournalBusy& failure) {  // told apart from other failures by its type
            EXPECT_STREQ(failure.what(), "Contact files in use");
            EXPECT_EQ(failure.path(), "JOURNAL.LCK");
        }
    }
    EXPECT_EQ(told, 1);
    ::close(held);
    journal.Lock().AppendPending({LogRecord("Q1AAA", "1200")});
    EXPECT_EQ(Calls(dir, "PENDING.ADI"), std::vector<std::string>{"Q1AAA"});
}

// The lock of another program, held by the test, and let go at the end of
// its scope.
class OtherProgramsLock {
public:
    explicit OtherProgramsLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("no lock on " + path);
    }
    ~OtherProgramsLock() { ::close(fd_); }
    OtherProgramsLock(const OtherProgramsLock&) = delete;
    OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;

private:
    int fd_;
};

// qslprint confirms while another program holds the lock: each contact is
// on disk beside the journal at once, and the next holder of the lock takes
// them into PENDING.ADI, each once, however it is killed while it does.
TEST(StationJournal, ContactsConfirmedUnderAnotherProgramsLockAreTakenInOnce) {
    const StationProfile profile = test::TomProfile();
    const std::vector<std::string> all{"Q0OLD", "Q1AAA", "Q2BBB", "Q3CCC"};
    int kills = 0;
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt));
        test::StationDir dir;
        {
            StationLog log(".", nullptr, Today);
            log.StartBatch();
            log.Confirmed(Keyed("Q0OLD", profile), profile);
            const OtherProgramsLock held(dir.File("JOURNAL.LCK"));
            for (const char* call : {"Q1AAA", "Q2BBB"}) log.Confirmed(Keyed(call, profile), profile);
            log.StartBatch();
            log.Confirmed(Keyed("Q3CCC", profile), profile);
            log.LastSave();
            EXPECT_EQ(Calls(dir, "PENDING.ADI"), std::vector<std::string>{"Q0OLD"});
            EXPECT_EQ(Calls(dir, "WAITING.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB", "Q3CCC"}));
        }
        bool finished = false;
        try {
            KillingDisk disk(killAt, true);
            Journal journal(Options(&disk));
            const Journal::Session session = journal.Lock();
            EXPECT_EQ(session.mended().waitingTaken, 3);
            finished = true;
        } catch (const Killed&) {
            ++kills;
        }
        { Journal(Options()).Lock(); }
        EXPECT_EQ(Calls(dir, "PENDING.ADI"), all);
        EXPECT_EQ(dir.Read("WAITING.ADI"), "");
        EXPECT_FALSE(dir.Exists("WAITING.ADI.broken"));
        // Taken in once, they print once.
        Journal journal(Options());
        JournalRun run(journal, FromLog(ReadFile(dir, "PENDING.ADI").records), {});
        run.Printed({});
        EXPECT_EQ(Calls(dir, "PRINTED.ADI"), all);
        EXPECT_EQ(Calls(dir, "PENDING.ADI"), std::vector<std::string>{});
        if (finished) break;
    }
    EXPECT_GE(kills, 3);  // the append to PENDING.ADI, its flush, the emptying of WAITING.ADI
}

// An append beside the journal that a kill cut off leaves the start of a
// record, which no fold takes and the next append replaces; what else
// stands in the file is kept whole in a rescue copy before it is emptied.
TEST(StationJournal, AnAppendBesideTheJournalCutOffLeavesNoHalfContact) {
    const auto keepWaiting = [](FileOutput* disk, const std::vector<adif::Record>& records) {
        try {
            Journal(Options(disk)).KeepWaiting(records);
        } catch (const Killed&) {}
    };
    {
        test::StationDir dir;
        KillingDisk dies(0);
        keepWaiting(&dies, {LogRecord("Q1AAA", "1200")});
        EXPECT_FALSE(dir.Read("WAITING.ADI").empty());
        EXPECT_EQ(Calls(dir, "WAITING.ADI"), std::vector<std::string>{});
        { Journal(Options()).Lock(); }
        EXPECT_EQ(dir.Read("WAITING.ADI"), "");
        EXPECT_FALSE(dir.Exists("PENDING.ADI"));
        EXPECT_FALSE(dir.Exists("WAITING.ADI.broken"));
    }
    {
        test::StationDir dir;
        keepWaiting(nullptr, {LogRecord("Q1AAA", "1200")});
        KillingDisk dies(0);
        keepWaiting(&dies, {LogRecord("Q2BBB", "1201")});
        keepWaiting(nullptr, {LogRecord("Q3CCC", "1202")});
        const adif::File waiting = ReadFile(dir, "WAITING.ADI");
        EXPECT_TRUE(waiting.problems.empty()) << waiting.problems.front().Text();
        EXPECT_EQ(Calls(dir, "WAITING.ADI"), (std::vector<std::string>{"Q1AAA", "Q3CCC"}));
        { Journal(Options()).Lock(); }
        EXPECT_EQ(Calls(dir, "PENDING.ADI"), (std::vector<std::string>{"Q1AAA", "Q3CCC"}));
        EXPECT_FALSE(dir.Exists("WAITING.ADI.broken"));
    }
    {
        test::StationDir dir;
        const std::string foreign = "a note\n<CALL:5>Q1AAA <EOR>\r\n<CALL:x>Q0BAD <EOR>\r\n<CALL:5>Q2BBB <EOR>\r\n";
        dir.Write("WAITING.ADI", foreign);
        JournalOptions options = Options();
        std::vector<std::string> notices;
        options.notice = [&notices](const std::string& text) { notices.push_back(text); };
        { Journal(options).Lock(); }
        EXPECT_EQ(dir.Read("WAITING.ADI.broken"), foreign);
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_EQ(Calls(dir, "PENDING.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));
        EXPECT_EQ(dir.Read("WAITING.ADI"), "");
    }
}

// A contact of another log already in PRINTED.ADI is not printed again
// (nor the same contact twice in one run) unless asked; printed again, it
// gets no second record.
TEST(StationJournal, TheSameContactIsNotPrintedAgain) {
    test::StationDir dir;
    Journal journal(Options());
    {
        JournalRun run(journal, FromLog({LogRecord("Q1AAA", "120000")}), {});
        run.Printed({});
    }
    JournalRun::Rules rules;
    rules.checkPrinted = true;
    // The same contact: the call in another case, a time 40 s on.
    JournalRun again(journal,
                     FromLog({LogRecord("q1aaa", "120040"), LogRecord("Q2BBB", "1300"), LogRecord("Q2BBB", "1300")}),
                     rules);
    EXPECT_EQ(again.records().size(), 1u);
    EXPECT_EQ(again.leftOut().printedAlready, 1);
    EXPECT_EQ(again.leftOut().twice, 1);
    again.Printed({});
    rules.reprint = true;
    JournalRun reprint(journal, FromLog({LogRecord("Q1AAA", "1200")}), rules);
    EXPECT_EQ(reprint.records().size(), 1u);
    reprint.Printed({});
    EXPECT_EQ(Calls(dir, "PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));
    EXPECT_EQ(Calls(dir, "PENDING.ADI"), std::vector<std::string>{});
}

// PRINTED.ADI of `count` printed contacts P0, P1, ...: every third without
// a time, every fifth with a contact id of its own.
std::string PrintedLog(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) {
        const std::string call = "P" + std::to_string(i);
        const std::string id = "ID" + std::to_string(i);
        text += "<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>20261220 " +
                (i % 3 == 0 ? "" : "<TIME_ON:4>1200 ") + "<BAND:3>20m <MODE:3>FT8 " +
                (i % 5 == 0 ? "<APP_QSLPRINT_ID:" + std::to_string(id.size()) + ">" + id + " " : "") +
                "<QSL_SENT:1>Y <QSLSDATE:8>20261221 <EOR>\n";
    }
    return text;
}

// The contact P`i` as another log holds it (timed ones 30 s on), or only
// its id at another time.
adif::Record Probe(int i, bool byIdAlone = false) {
    if (byIdAlone) {
        adif::Record record = LogRecord("Q" + std::to_string(i), "0900");
        record.Set("APP_QSLPRINT_ID", "ID" + std::to_string(i));
        return record;
    }
    adif::Record record = adif::Read(PrintedLog(i, 1)).records.at(0);
    record.Erase("QSL_SENT");
    record.Erase("QSLSDATE");
    record.Erase("APP_QSLPRINT_ID");
    if (record.Has("TIME_ON")) record.Set("TIME_ON", "120030");
    return record;
}

// The contacts P`from` to P`to` (not included) stand printed, and no others.
void ExpectPrinted(const PrintedIndex& index, int from, int to, int among) {
    for (int i = 0; i < among; i += 7) {
        SCOPED_TRACE("P" + std::to_string(i));
        const bool printed = i >= from && i < to;
        EXPECT_EQ(index.Printed(Probe(i)).has_value(), printed);
        if (i % 5 == 0) {
            EXPECT_EQ(index.Printed(Probe(i, true)).has_value(), printed);
        }
    }
    if (from < to) {
        EXPECT_EQ(index.Printed(Probe(from)), (adif::Date{2026, 12, 21}));
    }
}

// Once a run has read many printed contacts under the lock, PRINTED.IDX
// keeps them: a later look takes them from there and reads PRINTED.ADI
// only past it, and never while the file no longer holds what it covers.
TEST(StationJournal, PrintedIndexFileCoversWhatPrintedAdiHolds) {
    test::StationDir dir;
    dir.Write("PRINTED.ADI", PrintedLog(0, 2000));
    {
        Journal journal(Options());
        PrintedIndex index = journal.IndexPrinted();
        EXPECT_FALSE(dir.Exists("PRINTED.IDX"));  // no lock, no index written
        journal.Lock().CatchUpPrinted(index);
        EXPECT_EQ(index.size(), 2000u);
    }
    ASSERT_TRUE(dir.Exists("PRINTED.IDX"));
    { std::ofstream(dir.path() / "PRINTED.ADI", std::ios::app) << PrintedLog(2000, 10); }
    const auto fresh = [] { return Journal(Options()).IndexPrinted(); };
    {
        SCOPED_TRACE("the index file and what was appended since");
        const PrintedIndex index = fresh();
        EXPECT_EQ(index.size(), 2010u);
        EXPECT_TRUE(index.fromIndexFile());
        ExpectPrinted(index, 0, 2010, 2100);
    }
    {
        SCOPED_TRACE("PRINTED.ADI written again in place at the same length, of other contacts");
        std::string bytes = dir.Read("PRINTED.ADI");
        for (const auto& [from, to] : {std::pair{">P", ">R"}, std::pair{">ID", ">JD"}})
            for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
                bytes.replace(at, 2, to);
        dir.Write("PRINTED.ADI", bytes);
        const PrintedIndex index = fresh();
        EXPECT_FALSE(index.fromIndexFile());
        ExpectPrinted(index, 0, 0, 2100);
    }
    {
        SCOPED_TRACE("PRINTED.ADI cut short in place");
        dir.Write("PRINTED.ADI", PrintedLog(0, 300));
        ExpectPrinted(fresh(), 0, 300, 2100);
    }
    {
        SCOPED_TRACE("another PRINTED.ADI in its place");
        dir.Remove("PRINTED.ADI");
        dir.Write("PRINTED.ADI", PrintedLog(1000, 1500));
        ExpectPrinted(fresh(), 1000, 2500, 2600);
    }
}

// A PRINTED.IDX that is not what the journal wrote is read past, and one
// that is no file of this user's own is never replaced.
TEST(StationJournal, ABrokenPrintedIndexFileIsReadPast) {
    test::StationDir dir;
    dir.Write("PRINTED.ADI", PrintedLog(0, 2000));
    {
        Journal journal(Options());
        PrintedIndex index;
        journal.Lock().CatchUpPrinted(index);
    }
    const std::string written = dir.Read("PRINTED.IDX");
    ASSERT_GT(written.size(), 64u);
    std::string wrongKind = written;
    wrongKind[0] ^= 0x20;
    std::string wrongCounts = written;
    wrongCounts[40] ^= 1;
    for (const std::string& broken : {written.substr(0, 40), written.substr(0, written.size() - 8), wrongKind,
                                      wrongCounts, std::string(written.size(), '\xff')}) {
        SCOPED_TRACE(broken.size());
        dir.Write("PRINTED.IDX", broken);
        const PrintedIndex index = Journal(Options()).IndexPrinted();
        EXPECT_FALSE(index.fromIndexFile());
        ExpectPrinted(index, 0, 2000, 2100);
    }
    // A link in its place, to an index that does not fit: not replaced
    // through it.
    dir.Write("elsewhere", wrongKind);
    dir.Remove("PRINTED.IDX");
    ASSERT_EQ(::symlink("elsewhere", (dir.path() / "PRINTED.IDX").c_str()), 0);
    {
        Journal journal(Options());
        PrintedIndex index;
        journal.Lock().CatchUpPrinted(index);
        EXPECT_FALSE(index.fromIndexFile());
        ExpectPrinted(index, 0, 2000, 2100);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "PRINTED.IDX"));
    EXPECT_EQ(dir.Read("elsewhere"), wrongKind);
}

// Claims of a run whose program is gone lapse; a print job is settled by
// what the printer's side says of it.
TEST(StationJournal, ClaimsLapseAndJobsAreSettled) {
    test::StationDir dir;
    std::map<std::string, JobFate> jobs = {{"cups:labels:1", JobFate::Printed},
                                           {"cups:labels:2", JobFate::NothingMore},
                                           {"cups:labels:3", JobFate::Undecided},
                                           {"cups:labels:4", JobFate::NothingMore}};
    JournalOptions options = Options();
    options.askJob = [&jobs](const std::string& tag) { return jobs.at(tag); };
    const auto tagged = [](const std::string& call, const std::string& job, bool only) {
        return "<CALL:5>" + call + " <APP_QSLPRINT_ID:2>" + call.substr(0, 2) +
               " <APP_QSLPRINT_JOB:" + std::to_string(job.size()) + ">" + job +
               (only ? " <APP_QSLPRINT_JOB_ONLY:1>Y" : "") + " <EOR>\r\n";
    };
    dir.Write("PENDING.ADI", "<EOH>\r\n" + tagged("Q1AAA", "cups:labels:1", false) +
                                 tagged("Q2BBB", "cups:labels:2", false) + tagged("Q3CCC", "cups:labels:2", true) +
                                 tagged("Q4DDD", "cups:labels:3", false) + tagged("Q5EEE", "cups:labels:4", false) +
                                 tagged("Q6FFF", "run:0:1:1:1", false));
    Journal journal(options);
    {
        const JobFates fates = journal.AskOpenJobs();
        Journal::Session session = journal.Lock();
        EXPECT_TRUE(session.SettleJobs(fates));
        session.SavePending();
        EXPECT_EQ(session.mended().claimsReleased, 1);
    }
    EXPECT_EQ(Calls(dir, "PRINTED.ADI"), std::vector<std::string>{"Q1AAA"});
    EXPECT_EQ(Calls(dir, "PENDING.ADI"), (std::vector<std::string>{"Q2BBB", "Q4DDD", "Q5EEE", "Q6FFF"}));
    for (const adif::Record& record : ReadFile(dir, "PENDING.ADI").records)
        EXPECT_EQ(record.Get("APP_QSLPRINT_JOB"), record.Get("CALL") == "Q4DDD" ? "cups:labels:3" : "");

    // A confirm asks about the job still open, and settles it once done.
    jobs["cups:labels:3"] = JobFate::Printed;
    {
        Journal::Session session = journal.Lock();
        session.NoteOpenJobs();
    }
    journal.Lock().AppendPending({LogRecord("Q7GGG", "1200")});
    journal.SettleJobsDue();
    EXPECT_EQ(Calls(dir, "PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "Q4DDD"}));
    EXPECT_EQ(Calls(dir, "PENDING.ADI"), (std::vector<std::string>{"Q2BBB", "Q5EEE", "Q6FFF", "Q7GGG"}));
}

// A job whose fate cannot be known keeps its contacts and labels, whatever
// is said of it later, until the operator settles it: "again" makes its
// contacts pending (those that stood only for it go), its labels used.
TEST(StationJournal, AJobOfUnknownFateWaitsForTheOperator) {
    test::StationDir dir;
    JobFates fates = {{"cups:labels:1", JobFate::Unknown}};
    JournalOptions options = Options();
    options.askJob = [&fates](const std::string& tag) {
        const auto told = fates.find(tag);
        return told != fates.end() ? told->second : JobFate::Undecided;
    };
    int labelsBack = 0;
    options.labelsBack = [&labelsBack](const std::string&) { ++labelsBack; };
    const auto tagged = [](const std::string& call, const std::string& job, const std::string& more) {
        return "<CALL:5>" + call + " <APP_QSLPRINT_ID:2>" + call.substr(0, 2) +
               " <APP_QSLPRINT_JOB:" + std::to_string(job.size()) + ">" + job + more + " <EOR>\r\n";
    };
    const std::string labels = " <APP_QSLPRINT_JOB_LABELS:16>3 5 Avery L7160\n";
    dir.Write("PENDING.ADI", "<EOH>\r\n" + tagged("Q1AAA", "cups:labels:1", labels) +
                                 tagged("Q2BBB", "cups:labels:1", labels + " <APP_QSLPRINT_JOB_ONLY:1>Y") +
                                 tagged("Q3CCC", "cups:labels:2", ""));
    Journal journal(options);
    const auto settle = [&journal] {
        const JobFates asked = journal.AskOpenJobs();
        Journal::Session session = journal.Lock();
        if (session.SettleJobs(asked)) session.SavePending();
        session.NoteOpenJobs();
    };
    settle();
    {
        Journal::Session session = journal.Lock();
        EXPECT_EQ(session.OpenJobs(), std::vector<std::string>{"cups:labels:2"});
        const std::vector<UnsettledJob> unsettled = session.UnsettledJobs();
        ASSERT_EQ(unsettled.size(), 1u);
        EXPECT_EQ(unsettled[0].tag, "cups:labels:1");
        EXPECT_EQ(unsettled[0].labels, "3 5 Avery L7160\n");
        ASSERT_EQ(unsettled[0].records.size(), 2u);
        EXPECT_EQ(unsettled[0].records[1].Get("CALL"), "Q2BBB");
    }
    // Said to have printed later: it still waits for the operator.
    fates["cups:labels:1"] = JobFate::Printed;
    settle();
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    {
        Journal::Session session = journal.Lock();
        EXPECT_EQ(session.SettleUnknownJob("cups:labels:2", false), 0u);  // not of unknown fate
        EXPECT_EQ(session.SettleUnknownJob("cups:labels:9", true), 0u);
        EXPECT_EQ(session.SettleUnknownJob("cups:labels:1", false), 2u);
        EXPECT_TRUE(session.UnsettledJobs().empty());
    }
    EXPECT_EQ(labelsBack, 0);
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    const std::vector<adif::Record> pending = ReadFile(dir, "PENDING.ADI").records;
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].Get("CALL"), "Q1AAA");
    for (const char* field : {"APP_QSLPRINT_JOB", "APP_QSLPRINT_JOB_LABELS", "APP_QSLPRINT_JOB_UNKNOWN"})
        EXPECT_FALSE(pending[0].Has(field)) << field;
    EXPECT_EQ(pending[1].Get("APP_QSLPRINT_JOB"), "cups:labels:2");
}

}  // namespace
}  // namespace qsl
