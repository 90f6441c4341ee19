// SPDX-License-Identifier: GPL-3.0-or-later
// QLog's and KLog's logs in real SQLite files, made as logger_tables.h says
// each logger makes them.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <latch>
#include <thread>

#include "loggers/logger_failure.h"
#include "loggers/logger_log.h"
#include "loggers/logger_tables.h"
#include "support/station_dir.h"

namespace qsl::loggers {
namespace {

using test::LoggedQso;

// Checks the reading, marking and refusing of QLog's and KLog's logs with one set of tests, run
// once for each logger. This type carries what differs: the maker of the file, the table and the
// columns. A test builds a file, opens it through OpenLoggerLog, and compares what the log object
// reports with the raw rows that SqliteQuery reads over a separate connection, so a mark is judged
// by what stands in the file. The last test is for QLog alone, as only its table has a JSON
// column.
struct Logger {
    const char* name;
    LoggerKind kind;
    std::function<void(const std::string&, const std::vector<LoggedQso>&)> make;
    const char* table;
    const char* key;
    const char* markColumns;  // mark, date, route
};

// The mark columns must stay in the order mark, date, route, since Marks() prints them so and the
// expected text is the same for both loggers.
const Logger kQlog{"QLog", LoggerKind::QLog, test::MakeQlogFile, "contacts", "id", "qsl_sent, qsl_sdate, qsl_sent_via"};
const Logger kKlog{"KLog", LoggerKind::KLog, test::MakeKlogFile, "log", "id", "qsl_sent, qslsdate, qsl_sent_via"};

class SqliteLogs : public ::testing::TestWithParam<Logger> {
protected:
    std::string path() const { return (dir_.path() / "log.db").string(); }
    // The path is the same throughout a test and the makers use plain CREATE TABLE, so a test that
    // calls this again must remove the file first.
    std::unique_ptr<LoggerLog> Make(const std::vector<LoggedQso>& contacts, OpenOptions options = {}) {
        GetParam().make(path(), contacts);
        return Open(options);
    }
    std::unique_ptr<LoggerLog> Open(OpenOptions options = {}) const {
        // The name is what failure messages are expected to begin with; the refusal test checks
        // for it.
        return OpenLoggerLog({.kind = GetParam().kind, .location = path(), .name = "log:" + path()}, options);
    }
    // Every column of every row, as they stand.
    std::string Rows() const {
        // Ordered by key, so two snapshots can be compared as strings. Taking all columns also
        // catches a write to one that should be left alone, such as the 'kept' comment.
        return test::SqliteQuery(path(),
                                 std::string("SELECT * FROM ") + GetParam().table + " ORDER BY " + GetParam().key);
    }
    std::string Marks() const {
        return test::SqliteQuery(path(), std::string("SELECT ") + GetParam().markColumns + " FROM " + GetParam().table +
                                             " ORDER BY " + GetParam().key);
    }
    // With nullopt rows come whatever their mark; a list names the marks to take.
    static std::vector<LoggedContact> ReadAll(LoggerLog& log, const std::optional<std::vector<std::string>>& sent) {
        std::vector<LoggedContact> contacts;
        log.Read(sent, [&](const LoggedContact& contact) { contacts.push_back(contact); });
        return contacts;
    }
    // A space follows each call, the last one too, so expected texts end in a space and no
    // contacts give "".
    static std::string Calls(const std::vector<LoggedContact>& contacts) {
        std::string calls;
        for (const auto& contact : contacts) calls += contact.record.Get("CALL") + " ";
        return calls;
    }

    test::StationDir dir_;
};

// One contact for each mark that QLog's CHECK allows. Of the two the default selection takes,
// DL1AB has no route and EA1AA has one, so marking can be seen to treat them differently.
const std::vector<LoggedQso> kMixed = {
    {.call = "DL1AB", .mark = "R"}, {.call = "G4XYZ", .mark = "Y", .markDate = "2026-12-24", .route = "D"},
    {.call = "F5ABC", .mark = "N"}, {.call = "EA1AA", .mark = "Q", .route = "D"},
    {.call = "I1AAA", .mark = "I"},
};

TEST_P(SqliteLogs, TheDefaultTakesRequestedAndQueuedAndSentTakesOthers) {
    auto log = Make(kMixed);
    EXPECT_EQ(Calls(ReadAll(*log, log->DefaultSent())), "DL1AB EA1AA ");
    // The order is that of the rows and not of the list: G4XYZ with Y comes before F5ABC with N.
    EXPECT_EQ(Calls(ReadAll(*log, std::vector<std::string>{"N", "Y"})), "G4XYZ F5ABC ");
    EXPECT_EQ(Calls(ReadAll(*log, std::nullopt)), "DL1AB G4XYZ F5ABC EA1AA I1AAA ");
    EXPECT_EQ(Calls(ReadAll(*log, std::vector<std::string>{""})), "");  // both write a mark on every row
}

TEST_P(SqliteLogs, RowsReadAsTheAdifRecordsOfAnExport) {
    // The two contacts take different ways through the tables. In KLog's file the first is stored
    // as band 25 and mode 26, and must come back as 20m, MFSK and FT4. In QLog's file the
    // frequency is a REAL and must still read as 14.0801.
    auto log = Make({{.call = "DL1AB",
                      .date = "2026-12-20",
                      .time = "18:30:15",
                      .band = "20m",
                      .mode = "MFSK",
                      .submode = "FT4",
                      .freq = "14.0801",
                      .rst = "-10",
                      .mark = "Y",
                      .markDate = "2026-12-24",
                      .route = "D",
                      .myRig = "IC-7300"},
                     {.call = "G4XYZ", .band = "40m", .mode = "CW", .freq = "7.012", .rst = "599", .mark = "Q"}});
    const auto contacts = ReadAll(*log, std::nullopt);
    ASSERT_EQ(contacts.size(), 2u);
    const adif::Record& first = contacts[0].record;
    // Dates and times lose their separators: 2026-12-20 with 18:30:15 must give 20261220 and
    // 183015, whether the logger joins them with a T or a space.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"CALL", "DL1AB"},
                                                                                      {"QSO_DATE", "20261220"},
                                                                                      {"TIME_ON", "183015"},
                                                                                      {"BAND", "20m"},
                                                                                      {"MODE", "MFSK"},
                                                                                      {"SUBMODE", "FT4"},
                                                                                      {"FREQ", "14.0801"},
                                                                                      {"RST_SENT", "-10"},
                                                                                      {"MY_RIG", "IC-7300"},
                                                                                      {"QSL_SENT", "Y"},
                                                                                      {"QSLSDATE", "20261224"},
                                                                                      {"QSL_SENT_VIA", "D"}}) {
        // Compared as an optional, so a field that is absent fails the check instead of passing
        // for an empty one.
        EXPECT_EQ(first.Find(name), std::optional<std::string_view>(value)) << name;
    }
    const adif::Record& second = contacts[1].record;
    EXPECT_EQ(second.Get("MODE"), "CW");
    EXPECT_FALSE(second.Has("SUBMODE"));  // KLog writes CW twice; QLog leaves it empty
    EXPECT_FALSE(second.Has("MY_RIG"));
    // The makers insert in order into an empty table, so the second contact has key 2.
    EXPECT_EQ(contacts[1].row.key, 2);
}

TEST_P(SqliteLogs, MarkedSentAsTheLoggerMarksAndUnmarkedBack) {
    auto log = Make(kMixed);
    // Taken before any mark, to compare with the file once all marks are undone.
    const std::string before = Rows();
    const auto contacts = ReadAll(*log, log->DefaultSent());
    ASSERT_EQ(contacts.size(), 2u);
    std::vector<LogMark> marks;
    for (const auto& contact : contacts) {
        // The marks are kept because Unmark needs the same ones later. EA1AA, for example, goes
        // from Q with no date to Y with 2027-01-03, and keeps its route D.
        marks.push_back(log->MarkFor(contact, {2027, 1, 3}));
        EXPECT_EQ(log->Mark(marks.back()), MarkResult::Done);
    }
    // The bureau where the row named no route; the row's own where it did.
    EXPECT_EQ(Marks(), "Y|2027-01-03|B\nY|2026-12-24|D\nN|NULL|NULL\nY|2027-01-03|D\nI|NULL|NULL\n");
    // Marked contacts leave the default selection, so a second run would not take them again.
    EXPECT_EQ(Calls(ReadAll(*log, log->DefaultSent())), "");
    for (const LogMark& mark : marks) EXPECT_EQ(log->Unmark(mark), MarkResult::Done);
    EXPECT_EQ(Rows(), before);  // every column as it was
}

TEST_P(SqliteLogs, ARowChangedSinceItWasReadIsLeftAlone) {
    const std::string table = GetParam().table;
    const std::string call = GetParam().kind == LoggerKind::QLog ? "callsign" : "call";
    const std::string when = GetParam().kind == LoggerKind::QLog ? "start_time" : "qso_date";
    // Four things that may happen between reading and marking: another call, already marked sent,
    // another start time, and the row gone. They need no WHERE, as the file holds one row.
    for (const std::string& change :
         {"UPDATE " + table + " SET " + call + " = 'DL9ZZ'", "UPDATE " + table + " SET qsl_sent = 'Y'",
          "UPDATE " + table + " SET " + when + " = '2026-12-20 18:31:00'", "DELETE FROM " + table}) {
        SCOPED_TRACE(change);
        std::filesystem::remove(path());
        auto log = Make({{.call = "DL1AB", .mark = "Q"}});
        const auto contacts = ReadAll(*log, log->DefaultSent());
        ASSERT_EQ(contacts.size(), 1u);
        // Used here for its effect. Its connection is closed on return, so the change is committed
        // and holds no lock when Mark runs.
        test::SqliteQuery(path(), change);
        const std::string changed = Rows();
        EXPECT_EQ(log->Mark(log->MarkFor(contacts[0], {2027, 1, 3})), MarkResult::RowChanged);
        // Compared with the state after the change, not before it: a refused mark must write
        // nothing, and must not bring back the deleted row.
        EXPECT_EQ(Rows(), changed);
    }
}

// Another program's write transaction on the file, held for `hold` from
// the moment `held` is counted down.
void HoldTheFile(const std::string& path, std::chrono::milliseconds hold, std::latch& held) {
    sqlite3* db = nullptr;
    // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would take it only at the first
    // write, and the file would not be held yet.
    const bool open = ::sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                      ::sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Counted down even when the opening failed, because the test's thread waits on it and would
    // otherwise hang. The failure is reported just after.
    held.count_down();
    EXPECT_TRUE(open);
    std::this_thread::sleep_for(hold);
    ::sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    ::sqlite3_close(db);
}

TEST_P(SqliteLogs, AMarkWaitsForAnotherProgramsWriteAndGivesUpAfterTheWait) {
    // The wait of 3000 ms is far longer than the 400 ms the file is held, so the first mark has to
    // succeed once the other transaction commits.
    auto log = Make({{.call = "DL1AB", .mark = "Q"}}, {.wait = std::chrono::milliseconds(3000)});
    const auto contacts = ReadAll(*log, log->DefaultSent());
    ASSERT_EQ(contacts.size(), 1u);
    const LogMark mark = log->MarkFor(contacts[0], {2027, 1, 3});
    {
        std::latch held(1);
        // A latch cannot be copied, so the thread gets a reference to it.
        std::thread holder(HoldTheFile, path(), std::chrono::milliseconds(400), std::ref(held));
        held.wait();
        EXPECT_EQ(log->Mark(mark), MarkResult::Done);  // within the wait
        // The thread must be joined before the latch leaves the scope, and destroying a
        // std::thread that was not joined ends the program.
        holder.join();
    }
    // Puts the row back to Q, so the same mark can be tried again below.
    EXPECT_EQ(log->Unmark(mark), MarkResult::Done);
    const std::string before = Rows();
    // A second log object on the same file, waiting only 200 ms while the file is held for 1500,
    // so it has to give up while the lock is still there.
    auto impatient = Open({.wait = std::chrono::milliseconds(200)});
    std::latch held(1);
    std::thread holder(HoldTheFile, path(), std::chrono::milliseconds(1500), std::ref(held));
    held.wait();
    EXPECT_THROW(impatient->Mark(mark), LoggerBusy);
    holder.join();
    // Read after the join, when the lock is gone: the mark that gave up has changed nothing.
    EXPECT_EQ(Rows(), before);
}

TEST_P(SqliteLogs, ALogThisProgramDoesNotKnowIsRefusedNamingWhatIsMissing) {
    const std::string table = GetParam().table;
    // The first two cases are real databases with the wrong schema: the table is absent, or it
    // lacks columns. The third is no database, though it begins with the words of SQLite's header;
    // the real header has a zero byte where this has a newline.
    const struct {
        std::string setUp;  // SQL, or text written as the file
        // Also decides which failure is expected: LoggerSchemaFailure for a database with the
        // wrong schema, and another LoggerFailure for a file that is none.
        bool sql;
        std::string message;
    } kCases[] = {
        {"CREATE TABLE other (id INTEGER)", true, "no table " + table},
        {"CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, qsl_sent TEXT)", true, "lacks "},
        {"SQLite format 3\nthis is no database, only text that looks like the start of one\n", false,
         "file is not a database"},
    };
    for (const auto& kase : kCases) {
        SCOPED_TRACE(kase.setUp);
        std::filesystem::remove(path());
        if (kase.sql) {
            test::SqliteQuery(path(), kase.setUp);
        } else {
            // The padding makes the file longer than SQLite's 100-byte header, so there is content
            // to judge and not just a short file.
            std::ofstream(path()) << kase.setUp << std::string(4096, 'x');
        }
        try {
            Open();
            ADD_FAILURE() << "opened";
        } catch (const LoggerFailure& failure) {
            const std::string what = failure.what();
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the message begins with the log's name.
            EXPECT_EQ(what.rfind("log:" + path() + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(kase.message), std::string::npos) << what;
            // The cast gives null for a failure of another type, so the comparison checks both
            // ways: a schema failure where one is due, and none where it is not.
            EXPECT_EQ(kase.sql, dynamic_cast<const LoggerSchemaFailure*>(&failure) != nullptr) << what;
        }
    }
    // Nothing is made where there is no file, and a directory is none.
    std::filesystem::remove(path());
    EXPECT_THROW(Open(), LoggerFailure);
    // SQLite by default creates a missing file on opening, so a mistyped path could leave an empty
    // database behind; this makes sure it does not.
    EXPECT_FALSE(std::filesystem::exists(path()));
    std::filesystem::create_directory(path());
    EXPECT_THROW(Open(), LoggerFailure);
}

// The logger's name becomes the end of each test's name, so a failure shows which of the two it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Loggers, SqliteLogs, ::testing::Values(kQlog, kKlog),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QlogLog, TheFieldsWithoutAColumnComeFromItsJson) {
    test::StationDir dir;
    const std::string path = (dir.path() / "qlog.db").string();
    // The JSON holds one of each case: a text, a number, a name that also has a column, and a
    // null.
    test::MakeQlogFile(path,
                       {{.call = "DL1AB",
                         .mark = "Q",
                         .myRig = "IC-7300",
                         .fields = R"({"my_city": "Bonn", "tx_pwr": 100, "MY_RIG": "not this one", "x": null})"}});
    auto log = OpenLoggerLog({.kind = LoggerKind::QLog, .location = path, .name = "qlog:" + path}, {});
    std::vector<adif::Record> records;
    log->Read(std::nullopt, [&](const LoggedContact& contact) { records.push_back(contact.record); });
    ASSERT_EQ(records.size(), 1u);
    // The names are in lower case in the JSON and are found here in upper case, as ADIF field
    // names are usually written. The number 100 must come out as "100", with no decimals.
    EXPECT_EQ(records[0].Get("MY_CITY"), "Bonn");
    EXPECT_EQ(records[0].Get("TX_PWR"), "100");
    EXPECT_EQ(records[0].Get("MY_RIG"), "IC-7300");  // the column's
    // A JSON null leaves the field out altogether; it becomes neither an empty value nor the word
    // "null".
    EXPECT_FALSE(records[0].Has("X"));
}

}  // namespace
}  // namespace qsl::loggers
