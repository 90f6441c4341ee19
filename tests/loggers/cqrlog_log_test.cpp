// SPDX-License-Identifier: GPL-3.0-or-later
// CQRLOG's log on a real MariaDB server that the tests start, with the
// table as logger_tables.h says CQRLOG 2.5.2 makes it.

#include <gtest/gtest.h>
#include <mysql.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "loggers/logger_failure.h"
#include "loggers/logger_log.h"
#include "loggers/logger_tables.h"
#include "loggers/mariadb_server.h"
#include "loggers/password_file.h"
#include "support/station_dir.h"

namespace qsl::loggers {
namespace {

using test::LoggedQso;

// Each test fills a table on one shared MariaDB server, opens it through OpenLoggerLog, reads
// contacts, and marks them or takes the marks back. The outcome is checked with SQL sent straight
// to the server, so the log's own reading is not trusted to confirm its writing. The path is Read,
// MarkFor, Mark and then Unmark: a LogMark holds what the row had when it was read, and the later
// steps depend on that. The server outlives a single test, so a test that stops it has to start it
// again.
class CqrlogLog : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = test::SharedMariadbServer();
        if (server_ == nullptr) GTEST_SKIP() << "no MariaDB server (mariadb-server is not installed)";
        // A test that ended between its Stop and its Start would leave the shared server down;
        // starting it here keeps that failure from spreading.
        if (!server_->running()) server_->Start();
    }
    // The wait bounds how long a mark may stand before a row that another connection holds; the
    // busy test passes a shorter one to stay quick.
    OpenOptions Options(std::chrono::milliseconds wait = std::chrono::milliseconds(2000)) const {
        return {.readOnly = false, .wait = wait, .server = {.socket = server_->socket(), .user = "root"}};
    }
    // Makes the table before opening, because opening checks that the database and its columns
    // exist. Tests call this repeatedly and count on getting just the given contacts.
    std::unique_ptr<LoggerLog> Make(const std::vector<LoggedQso>& contacts) {
        test::MakeCqrlogDatabase(*server_, kDatabase, contacts);
        return OpenLoggerLog(Source(), Options());
    }
    static LoggerSource Source() {
        return {.kind = LoggerKind::Cqrlog, .location = kDatabase, .name = "cqrlog:cqrlog001"};
    }
    // The whole table as text, in key order so that two dumps can be compared. A change to any
    // column shows up, not just one to the mark.
    std::string Rows() const { return server_->Query("SELECT * FROM cqrlog_main ORDER BY id_cqrlog_main", kDatabase); }
    // With nullopt for `sent` every row is handed over; a list keeps the rows whose QSL_SENT is in
    // it, where an empty string stands for a row without that field.
    static std::vector<LoggedContact> ReadAll(LoggerLog& log, const std::optional<std::vector<std::string>>& sent) {
        std::vector<LoggedContact> contacts;
        log.Read(sent, [&](const LoggedContact& contact) { contacts.push_back(contact); });
        return contacts;
    }

    static constexpr const char* kDatabase = "cqrlog001";
    test::MariadbServer* server_ = nullptr;
};

// One row for each way a mark is read: S with a route after it (SB, SMD, SCE), a bare route (B),
// N, empty, and a word that is no route code (OQRS). EA1AA already has a date, so marking must
// replace it and unmarking must bring it back.
const std::vector<LoggedQso> kMixed = {
    {.call = "DL1AB", .mark = "SB"},   {.call = "G4XYZ", .mark = "B", .markDate = "2026-12-24"},
    {.call = "F5ABC", .mark = "N"},    {.call = "EA1AA", .mark = "SMD", .markDate = "2026-12-21"},
    {.call = "I1AAA", .mark = ""},     {.call = "OK1XX", .mark = "SCE"},
    {.call = "SP2ZZ", .mark = "OQRS"},
};

TEST_F(CqrlogLog, TheDefaultTakesTheCodesThatBeginWithS) {
    auto log = Make(kMixed);
    std::string seen;
    for (const auto& contact : ReadAll(*log, log->DefaultSent())) {
        const adif::Record& record = contact.record;
        seen += record.Get("CALL") + ":" + record.Get("QSL_SENT") + "/" + record.Get("QSL_SENT_VIA") + " ";
    }
    // The letter after the S becomes the route: SMD gives Q with M, and SCE gives Q with E.
    EXPECT_EQ(seen, "DL1AB:Q/B EA1AA:Q/M OK1XX:Q/E ");
    seen.clear();
    for (const auto& contact : ReadAll(*log, std::nullopt)) {
        seen += contact.record.Get("CALL") + ":" +
                (contact.record.Has("QSL_SENT") ? contact.record.Get("QSL_SENT") : std::string("none")) + " ";
    }
    // Without the S, both B and OQRS count as sent, while the empty mark gives no QSL_SENT field
    // at all.
    EXPECT_EQ(seen, "DL1AB:Q G4XYZ:Y F5ABC:N EA1AA:Q I1AAA:none OK1XX:Q SP2ZZ:Y ");
    // The empty string picks I1AAA and N picks F5ABC; Y below picks G4XYZ and SP2ZZ.
    EXPECT_EQ(ReadAll(*log, std::vector<std::string>{"", "N"}).size(), 2u);
    EXPECT_EQ(ReadAll(*log, std::vector<std::string>{"Y"}).size(), 2u);
}

TEST_F(CqrlogLog, RowsReadAsTheAdifRecordsOfAnExport) {
    auto log = Make({{.call = "DL1AB",
                      .date = "2026-12-20",
                      .time = "18:30:15",
                      .band = "20m",
                      .mode = "MFSK",
                      .submode = "FT4",
                      .freq = "14.0801",
                      .rst = "-10",
                      .mark = "SB"}});
    const auto contacts = ReadAll(*log, std::nullopt);
    ASSERT_EQ(contacts.size(), 1u);
    const adif::Record& record = contacts[0].record;
    EXPECT_EQ(record.Get("CALL"), "DL1AB");
    EXPECT_EQ(record.Get("QSO_DATE"), "20261220");
    EXPECT_EQ(record.Get("TIME_ON"), "1830");
    EXPECT_EQ(record.Get("BAND"), "20m");
    // The contact was given as MFSK with submode FT4, and the submode is what comes back as the
    // mode. Likewise 18:30:15 comes back above as 1830, without its seconds.
    EXPECT_EQ(record.Get("MODE"), "FT4");
    EXPECT_EQ(record.Get("FREQ"), "14.0801");
    EXPECT_EQ(record.Get("RST_SENT"), "-10");
}

// Marking drops the leading S and sets the date, so SMD of 2026-12-21 becomes MD of 2027-01-03.
// Rows that the default choice leaves out keep their mark and date.
TEST_F(CqrlogLog, MarkedSentAsCqrlogMarksAndUnmarkedBack) {
    auto log = Make(kMixed);
    const std::string before = Rows();
    std::vector<LogMark> marks;
    for (const auto& contact : ReadAll(*log, log->DefaultSent())) {
        marks.push_back(log->MarkFor(contact, {2027, 1, 3}));
        EXPECT_EQ(log->Mark(marks.back()), MarkResult::Done);
    }
    EXPECT_EQ(server_->Query("SELECT callsign, qsl_s, qsls_date FROM cqrlog_main ORDER BY id_cqrlog_main", kDatabase),
              "DL1AB|B|2027-01-03\nG4XYZ|B|2026-12-24\nF5ABC|N|NULL\nEA1AA|MD|2027-01-03\nI1AAA||NULL\n"
              "OK1XX|CE|2027-01-03\nSP2ZZ|OQRS|NULL\n");
    for (const LogMark& mark : marks) EXPECT_EQ(log->Unmark(mark), MarkResult::Done);
    // Comparing whole dumps proves that unmarking restores the old date of EA1AA and the NULL
    // dates of the others, not just the codes.
    EXPECT_EQ(Rows(), before);
}

// The changes cover another callsign, a mark made by someone else, a moved time and a deleted row.
// In each case the mark must find that the row is no longer the one read, and write nothing.
TEST_F(CqrlogLog, ARowChangedSinceItWasReadIsLeftAlone) {
    for (const char* change : {"UPDATE cqrlog_main SET callsign = 'DL9ZZ'", "UPDATE cqrlog_main SET qsl_s = 'B'",
                               "UPDATE cqrlog_main SET time_on = '18:31'", "DELETE FROM cqrlog_main"}) {
        SCOPED_TRACE(change);
        auto log = Make({{.call = "DL1AB", .mark = "SB"}});
        const auto contacts = ReadAll(*log, log->DefaultSent());
        ASSERT_EQ(contacts.size(), 1u);
        server_->Sql(change, kDatabase);
        // Taken after the outside change, so the comparison below shows what Mark did and not what
        // the change did.
        const std::string changed = Rows();
        EXPECT_EQ(log->Mark(log->MarkFor(contacts[0], {2027, 1, 3})), MarkResult::RowChanged);
        EXPECT_EQ(Rows(), changed);
    }
}

TEST_F(CqrlogLog, ARowAnotherProgramHoldsIsWaitedForThenLeftBusy) {
    auto log = Make({{.call = "DL1AB", .mark = "SB"}});
    const auto contacts = ReadAll(*log, log->DefaultSent());
    ASSERT_EQ(contacts.size(), 1u);
    // The contact read through `log` is marked through this second log: the mark rests on the
    // values read, not on the connection that read them.
    auto impatient = OpenLoggerLog(Source(), Options(std::chrono::milliseconds(1000)));
    // Another program's open transaction that has changed the row.
    MYSQL* other = ::mysql_init(nullptr);
    // No host and port 0, with a socket path, connects through the server's Unix socket.
    ASSERT_NE(::mysql_real_connect(other, nullptr, "root", nullptr, kDatabase, 0, server_->socket().c_str(), 0),
              nullptr);
    ASSERT_EQ(::mysql_query(other, "START TRANSACTION"), 0);
    // The transaction stays open, so the server keeps the row locked until the rollback below.
    ASSERT_EQ(::mysql_query(other, "UPDATE cqrlog_main SET remarks = 'held' WHERE id_cqrlog_main = 1"), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(impatient->Mark(impatient->MarkFor(contacts[0], {2027, 1, 3})), LoggerBusy);
    // The wait is 1000 ms; the 100 ms of slack allows for timers that differ between server and
    // test. A mark that gave up at once would fail here.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    ::mysql_query(other, "ROLLBACK");
    ::mysql_close(other);
    // The remark is back to its first value and the mark is still SB, so the attempt that timed
    // out left nothing behind.
    EXPECT_EQ(server_->Query("SELECT qsl_s, qsls_date, remarks FROM cqrlog_main", kDatabase), "SB|NULL|kept\n");
    // Once it is let go, the same mark is made.
    EXPECT_EQ(impatient->Mark(impatient->MarkFor(contacts[0], {2027, 1, 3})), MarkResult::Done);
}

TEST_F(CqrlogLog, ADatabaseThisProgramDoesNotKnowIsRefusedNamingWhatIsMissing) {
    server_->Sql("DROP DATABASE IF EXISTS cqrlog001; CREATE DATABASE cqrlog001");
    // Three of the needed columns are here, so the message must list the other five, in the order
    // the test spells out.
    server_->Sql("CREATE TABLE cqrlog_main (id_cqrlog_main INT PRIMARY KEY, callsign VARCHAR(20), qsodate DATE)",
                 kDatabase);
    try {
        OpenLoggerLog(Source(), Options());
        ADD_FAILURE() << "opened";
    } catch (const LoggerSchemaFailure& failure) {
        const std::string what = failure.what();
        // rfind from position 0 tests for a prefix, so text may follow the list of columns.
        EXPECT_EQ(what.rfind("cqrlog:cqrlog001: not a CQRLOG log this program knows: table cqrlog_main lacks time_on, "
                             "qsl_s, qsls_date, freq, mode",
                             0),
                  0u)
            << what;
    }
    server_->Sql("DROP DATABASE cqrlog001");
    // With the database gone there is no table to examine, and opening must still end in a
    // LoggerFailure.
    EXPECT_THROW(OpenLoggerLog(Source(), Options()), LoggerFailure);
}

TEST_F(CqrlogLog, AServerThatRefusesOrIsDownSaysSo) {
    test::MakeCqrlogDatabase(*server_, kDatabase, {{.call = "DL1AB", .mark = "SB"}});
    server_->Sql(
        "CREATE USER IF NOT EXISTS 'op'@'127.0.0.1' IDENTIFIED BY 'right one';"
        "GRANT SELECT, UPDATE ON cqrlog001.* TO 'op'@'127.0.0.1'");
    test::StationDir dir;
    const std::string passwordFile = (dir.path() / "pass").string();
    // Writes the password file anew for each try, with mode 0600 because ReadPasswordFile refuses
    // a file open to others. Replacing the whole server part also drops the socket path.
    const auto tcp = [&](const std::string& password) {
        std::ofstream(passwordFile) << password << "\n";
        ::chmod(passwordFile.c_str(), 0600);
        OpenOptions options = Options();
        options.server = {
            .host = "127.0.0.1", .port = server_->port(), .user = "op", .password = ReadPasswordFile(passwordFile)};
        return OpenLoggerLog(Source(), options);
    };
    EXPECT_EQ(ReadAll(*tcp("right one"), std::nullopt).size(), 1u);
    try {
        // A refused password must not be reported as LoggerUnavailable, which is for a server that
        // cannot be reached; hence that type is caught first and counts as a failure.
        tcp("wrong");
        ADD_FAILURE() << "connected";
    } catch (const LoggerUnavailable& failure) {
        ADD_FAILURE() << failure.what();
    } catch (const LoggerFailure& failure) {
        const std::string what = failure.what();
        EXPECT_NE(what.find("cqrlog:cqrlog001: Access denied for user 'op'"), std::string::npos) << what;
        // The message may name the user but must not repeat the password that was tried.
        EXPECT_EQ(what.find("wrong"), std::string::npos) << what;
    }
    // Down at the start, and gone between the read and the mark.
    auto log = OpenLoggerLog(Source(), Options());
    const auto contacts = ReadAll(*log, log->DefaultSent());
    ASSERT_EQ(contacts.size(), 1u);
    server_->Stop();
    EXPECT_THROW(OpenLoggerLog(Source(), Options()), LoggerUnavailable);
    // This log was opened while the server ran, so the loss shows up in Mark itself and not in
    // opening.
    EXPECT_THROW(log->Mark(log->MarkFor(contacts[0], {2027, 1, 3})), LoggerUnavailable);
    // Needed to read the row back, which must still be SB, and to leave the shared server running
    // for other tests.
    server_->Start();
    EXPECT_EQ(server_->Query("SELECT qsl_s FROM cqrlog_main", kDatabase), "SB\n");
}

}  // namespace
}  // namespace qsl::loggers
