// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif on the loggers' own logs, as the real binary in a station
// directory: QLog's and KLog's real SQLite files, CQRLOG's database on a
// MariaDB server of the tests' own. The cards printed are marked sent there
// once PRINTED.ADI holds them, owed while the log is held, refused with a
// log whose tables are not known, and put back with --unmark-log.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"
#include "loggers/logger_tables.h"
#include "loggers/mariadb_server.h"

namespace qsl::e2e {
namespace {

using test::LoggedQso;

// Today in UTC as the loggers keep a day: "2027-01-05".
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// The name a run gives itself where it marks: "(run 20270105-...: ".
std::string RunOf(const std::string& err) {
    const std::size_t at = err.find("(run ");
    if (at == std::string::npos) return {};
    return err.substr(at + 5, err.find(':', at) - at - 5);
}

struct Logger {
    const char* prefix;
    std::function<void(const std::string&, const std::vector<LoggedQso>&)> make;
    const char* marks;  // SELECT of the mark, its date and route, by key
};

const Logger kQlog{"qlog", test::MakeQlogFile, "SELECT qsl_sent, qsl_sdate, qsl_sent_via FROM contacts ORDER BY id"};
const Logger kKlog{"klog", test::MakeKlogFile, "SELECT qsl_sent, qslsdate, qsl_sent_via FROM log ORDER BY id"};

class QsladifSqliteLogs : public AdifStation, public ::testing::WithParamInterface<Logger> {
protected:
    void SetUp() override {
        AdifStation::SetUp();
        dir.Write("INFO.DTA", kTomProfileLine);
    }
    std::string log() const { return (dir.path() / "log.db").string(); }
    std::string source() const { return std::string(GetParam().prefix) + ":log.db"; }
    void Make(const std::vector<LoggedQso>& contacts) const { GetParam().make(log(), contacts); }
    std::string Marks() const { return test::SqliteQuery(log(), GetParam().marks); }
};

// Two to send (R, Q), one not (N), one sent (Y).
const std::vector<LoggedQso> kFour = {
    {.call = "DL1AB", .mark = "R"},
    {.call = "G4XYZ", .date = "2026-12-21", .band = "40m", .mode = "CW", .freq = "7.012", .rst = "599", .mark = "Q"},
    {.call = "F5AAA", .mark = "N"},
    {.call = "K1ABC", .mark = "Y", .markDate = "2026-12-24", .route = "D"},
};

TEST_P(QsladifSqliteLogs, TheCardsToSendPrintAndAreMarkedSentThenPutBack) {
    Make(kFour);
    const std::string before = Marks();
    const CommandResult run = Qsladif(source() + " -o labels.prn --mark");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"DL1AB", "G4XYZ"}));
    const std::string today = Today();
    EXPECT_EQ(Marks(), "Y|" + today + "|B\nY|" + today + "|B\nN|NULL|NULL\nY|2026-12-24|D\n");
    const std::string name = RunOf(run.err);
    ASSERT_FALSE(name.empty()) << run.err;
    EXPECT_NE(run.err.find("qsladif: 2 cards marked sent in " + source()), std::string::npos) << run.err;

    // Marked, they are no longer to send; the mark of a card printed again
    // finds the row changed and leaves it.
    const CommandResult again = Qsladif(source() + " -o labels.prn --mark");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "qsladif: no contact selected, nothing printed\n");

    // The export for a logger that takes ADIF: what it needs to mark them.
    const CommandResult sent = Qsladif("--sent-since 2026-01-01 -o sent.adi");
    ASSERT_EQ(sent.status, 0) << sent.err;
    const std::vector<adif::Record> records = Records("sent.adi");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Get("CALL"), "G4XYZ");
    EXPECT_EQ(records[1].Get("QSO_DATE"), "20261221");
    EXPECT_EQ(records[1].Get("TIME_ON"), "183015");
    EXPECT_EQ(records[1].Get("BAND"), "40m");
    EXPECT_EQ(records[1].Get("MODE"), "CW");
    EXPECT_EQ(records[1].Get("QSL_SENT"), "Y");
    EXPECT_EQ(records[1].Get("QSLSDATE").size(), 8u);
    EXPECT_EQ(records[1].Get("QSL_SENT_VIA"), "B");
    EXPECT_EQ(Qsladif("--sent-since 2099-01-01 -o -").out.find("<CALL:"), std::string::npos);

    const CommandResult unmark = Qsladif("--unmark-log " + name);
    EXPECT_EQ(unmark.status, 0) << unmark.err;
    EXPECT_EQ(unmark.err, "qsladif: 2 rows of run " + name + " put back as they were\n");
    EXPECT_EQ(Marks(), before);
    // Once is all: the run has nothing more to put back.
    EXPECT_EQ(Qsladif("--unmark-log " + name).status, 1);
}

TEST_P(QsladifSqliteLogs, ListShowsTheMarksAndMarkLogNoLeavesTheLogAlone) {
    Make(kFour);
    const std::string before = Marks();
    const CommandResult list = Qsladif(source() + " --list");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Marked sent in " + std::string(GetParam().prefix) + ":log.db once printed:\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("DL1AB       QSL_SENT R -> Y " + Today() + " B\n"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("F5AAA"), std::string::npos) << list.out;
    // Other QSL_SENT values by ADIF's letters.
    EXPECT_NE(Qsladif(source() + " --list --sent N").out.find("F5AAA"), std::string::npos);

    const CommandResult unmarked = Qsladif(source() + " --mark-log no -o labels.prn --mark");
    ASSERT_EQ(unmarked.status, 0) << unmarked.err;
    EXPECT_EQ(unmarked.err, "qsladif: 2 labels written\n");
    EXPECT_EQ(Marks(), before);
    EXPECT_FALSE(dir.Exists("LOGMARKS.ADI"));
}

TEST_P(QsladifSqliteLogs, ABusyLogOwesItsMarksToTheNextRunWhichLeavesARowChangedMeanwhile) {
    Make({{.call = "DL1AB", .mark = "R"}, {.call = "G4XYZ", .mark = "Q"}});
    sqlite3* held = nullptr;
    ASSERT_EQ(sqlite3_open(log().c_str(), &held), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(held, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const CommandResult busy = Qsladif(source() + " -o labels.prn --mark");
    EXPECT_EQ(busy.status, 0) << busy.err;
    EXPECT_NE(busy.err.find("2 marks owed, kept in LOGMARKS.ADI and made at the next run"), std::string::npos)
        << busy.err;
    // The run's own marks are its own to owe: told once, and not tried again as an earlier run's.
    EXPECT_EQ(busy.err.find("owed by earlier runs"), std::string::npos) << busy.err;
    EXPECT_EQ(busy.err.find("marks owed, kept"), busy.err.rfind("marks owed, kept")) << busy.err;
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"DL1AB", "G4XYZ"}));
    sqlite3_exec(held, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(held);
    EXPECT_EQ(Marks().substr(0, 2), "R|");

    // Meanwhile the logger changed one of the rows: that one is left.
    test::SqliteQuery(log(), std::string("UPDATE ") + (GetParam().prefix == std::string("qlog") ? "contacts" : "log") +
                                 " SET qsl_sent = 'N' WHERE id = 2");
    const CommandResult next = Qsladif(source() + " -o labels.prn --mark");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find("qsladif: 2 marks owed by earlier runs, made now\n"), std::string::npos) << next.err;
    EXPECT_NE(next.err.find("G4XYZ 20261220 183015 changed in the log since it was read, not marked"),
              std::string::npos)
        << next.err;
    EXPECT_EQ(Marks(), "Y|" + Today() + "|B\nN|NULL|NULL\n");
    // Not printed again, and nothing owed any more.
    EXPECT_EQ(Calls("PRINTED.ADI").size(), 2u);
    EXPECT_EQ(Qsladif(source() + " -o labels.prn --mark").err, "qsladif: no contact selected, nothing printed\n");
}

// A run killed while it waits for the log, its labels recorded as printed:
// the marks it owes are made by the next run, and once.
TEST_P(QsladifSqliteLogs, AKilledRunLosesNoMarkAndNoneIsMadeTwice) {
    Make({{.call = "DL1AB", .mark = "R"}, {.call = "G4XYZ", .mark = "Q"}});
    sqlite3* held = nullptr;
    ASSERT_EQ(sqlite3_open(log().c_str(), &held), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(held, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const CommandResult killed = Shell(
        "\"$QSLADIF\" " + source() +
        " -o labels.prn --mark & pid=$!; "
        "for i in $(seq 200); do [ -s PRINTED.ADI ] && break; sleep 0.05; done; sleep 0.5; kill -9 $pid; wait $pid");
    EXPECT_EQ(killed.status, 128 + 9) << killed.err;
    sqlite3_exec(held, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(held);
    EXPECT_EQ(Calls("PRINTED.ADI").size(), 2u);
    EXPECT_EQ(Marks(), "R|NULL|NULL\nQ|NULL|NULL\n");

    const CommandResult next = Qsladif(source() + " -o labels.prn --mark");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find("qsladif: 2 marks owed by earlier runs, made now\n"), std::string::npos) << next.err;
    EXPECT_EQ(Marks(), "Y|" + Today() + "|B\nY|" + Today() + "|B\n");
    ASSERT_EQ(Qsladif(source() + " -o labels.prn --mark").status, 0);
    std::size_t made = 0;
    for (const adif::Record& record : Records("LOGMARKS.ADI")) made += record.Get("APP_QSLPRINT_MARK_STATE") == "MADE";
    EXPECT_EQ(made, 2u);
}

TEST_P(QsladifSqliteLogs, ALogOfTablesNotKnownOrNotADatabaseIsRefusedBeforeALabel) {
    Make(kFour);
    test::SqliteQuery(log(), std::string("ALTER TABLE ") +
                                 (GetParam().prefix == std::string("qlog") ? "contacts" : "log") +
                                 " RENAME COLUMN qsl_sent_via TO via");
    const CommandResult unknown = Qsladif(source() + " -o labels.prn --mark");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("lacks qsl_sent_via"), std::string::npos) << unknown.err;
    EXPECT_FALSE(dir.Exists("labels.prn"));
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));

    dir.Write("log.db", "<CALL:4>W1AW <EOR>\n");
    const CommandResult text = Qsladif(source() + " --list");
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err.rfind("qsladif: " + std::string(GetParam().prefix) + ":log.db: ", 0), 0u) << text.err;
    EXPECT_EQ(Qsladif(std::string(GetParam().prefix) + ":missing.db --list").status, 1);
}

INSTANTIATE_TEST_SUITE_P(Loggers, QsladifSqliteLogs, ::testing::Values(kQlog, kKlog),
                         [](const auto& info) { return std::string(info.param.prefix); });

// CQRLOG's log on a real MariaDB server: its S marks lose their S.
using QsladifCqrlog = AdifStation;

TEST_F(QsladifCqrlog, TheSendMarksPrintAndLoseTheirS) {
    test::MariadbServer* server = test::SharedMariadbServer();
    if (server == nullptr) GTEST_SKIP() << "no MariaDB server";
    dir.Write("INFO.DTA", kTomProfileLine);
    test::MakeCqrlogDatabase(*server, "cqrlog007",
                             {{.call = "DL1AB", .time = "18:30", .mark = "SB"},
                              {.call = "G4XYZ", .time = "19:00", .mark = "SMD"},
                              {.call = "F5AAA", .time = "19:30", .mark = ""}});
    const std::string serverOptions = " --cqrlog-socket " + server->socket() + " --cqrlog-user root";
    const CommandResult run = Qsladif("cqrlog:cqrlog007 -o labels.prn --mark" + serverOptions);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"DL1AB", "G4XYZ"}));
    EXPECT_EQ(server->Query("SELECT qsl_s, qsls_date FROM cqrlog_main ORDER BY id_cqrlog_main", "cqrlog007"),
              "B|" + Today() + "\nMD|" + Today() + "\n|NULL\n");
    const std::string name = RunOf(run.err);
    EXPECT_EQ(Qsladif("--unmark-log " + name + serverOptions).status, 0);
    EXPECT_EQ(server->Query("SELECT qsl_s, qsls_date FROM cqrlog_main ORDER BY id_cqrlog_main", "cqrlog007"),
              "SB|NULL\nSMD|NULL\n|NULL\n");

    // A password file that others may read is refused, and a password on
    // the command line.
    dir.Write("password", "secret\n");
    ::chmod((dir.path() / "password").c_str(), 0644);
    const CommandResult open = Qsladif("cqrlog:cqrlog007 --list --cqrlog-password-file password" + serverOptions);
    EXPECT_EQ(open.status, 1);
    EXPECT_NE(open.err.find("password: readable by others (chmod 600 password)"), std::string::npos) << open.err;
    EXPECT_EQ(open.err.find("secret"), std::string::npos);
    EXPECT_EQ(Qsladif("cqrlog:cqrlog007 --list --cqrlog-password secret").status, 2);
    // A server that is not there.
    const CommandResult away = Qsladif("cqrlog:cqrlog007 --list --cqrlog-socket " + (dir.path() / "none").string());
    EXPECT_EQ(away.status, 1);
    EXPECT_EQ(away.err.rfind("qsladif: cqrlog:cqrlog007: ", 0), 0u) << away.err;
}

}  // namespace
}  // namespace qsl::e2e
