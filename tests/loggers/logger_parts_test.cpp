// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces around the logs: the names of the sources, QLog's JSON, a mark
// as the journal keeps it, the password file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "loggers/json_fields.h"
#include "loggers/logger_failure.h"
#include "loggers/logger_log.h"
#include "loggers/password_file.h"
#include "support/station_dir.h"

namespace qsl::loggers {
namespace {

// These tests need no server: they check source names, JSON fields, the journal form of a mark and
// the password file, each through its own function. Here a bare prefix such as "klog:" takes the
// usual place under the given home, and the name is filled out with that path. A prefix with text
// after it keeps that text as it is, so "qlog:my.db" stays relative. The prefix must begin the
// argument in lower case; otherwise the result is nullopt.
TEST(LoggerSource, NamesTheLoggersUsualFilesAndDatabases) {
    const struct {
        const char* argument;
        std::optional<LoggerSource> source;
    } kCases[] = {
        {"qlog:", LoggerSource{LoggerKind::QLog, "/home/op/.local/share/hamradio/QLog/qlog.db",
                               "qlog:/home/op/.local/share/hamradio/QLog/qlog.db"}},
        {"klog:", LoggerSource{LoggerKind::KLog, "/home/op/.klog/logbook.dat", "klog:/home/op/.klog/logbook.dat"}},
        {"qlog:my.db", LoggerSource{LoggerKind::QLog, "my.db", "qlog:my.db"}},
        {"klog:/srv/k.dat", LoggerSource{LoggerKind::KLog, "/srv/k.dat", "klog:/srv/k.dat"}},
        {"cqrlog:", LoggerSource{LoggerKind::Cqrlog, "cqrlog001", "cqrlog:cqrlog001"}},
        {"cqrlog:cqrlog002", LoggerSource{LoggerKind::Cqrlog, "cqrlog002", "cqrlog:cqrlog002"}},
        {"log.adi", std::nullopt},
        {"./qlog:x", std::nullopt},  // a file of that name
        {"QLOG:x", std::nullopt},
    };
    for (const auto& kase : kCases)
        EXPECT_EQ(ParseLoggerSource(kase.argument, "/home/op"), kase.source) << kase.argument;
    EXPECT_EQ(CqrlogSocket("/home/op"), "/home/op/.config/cqrlog/database/sock");
}

// Names are put in upper case and numbers keep their spelling, so 1.5e2 is not turned into 150.
// Arrays, objects and true are skipped; the "]" inside a string in the second case must not end
// the array early.
TEST(JsonFields, TextsAndNumbersOfAnObjectBecomeFields) {
    const struct {
        const char* json;
        const char* fields;  // the record's fields after, NAME=value;
    } kCases[] = {
        {R"({"my_city": "K\u00f6ln \ud83d\udce1", "tx_pwr": 1.5e2, "sig": "a\"b\\c"})",
         "CALL=DL1AB;MY_CITY=Köln 📡;TX_PWR=1.5e2;SIG=a\"b\\c;"},
        {R"( { "a" : [1, {"b": "]"}], "c": {"d": 1}, "e": true, "f": "x" } )", "CALL=DL1AB;F=x;"},
        {R"({"call": "OTHER", "bad name:": "x"})", "CALL=DL1AB;"},  // the column wins; no such field name
        {R"({"a": "x",})", "CALL=DL1AB;"},                          // no JSON: nothing
        {R"({"a": "x"} trailing)", "CALL=DL1AB;"},
        {R"(["a"])", "CALL=DL1AB;"},
        {"", "CALL=DL1AB;"},
        {R"({"a": "\ud83d"})", "CALL=DL1AB;A=\xEF\xBF\xBD;"},  // half a pair
    };
    for (const auto& kase : kCases) {
        adif::Record record;
        // A field already in the record stands for the table's own column, which a JSON member
        // "call" must not replace.
        record.Set("CALL", "DL1AB");
        // Text that turns out not to be JSON adds nothing, even when a good member came first:
        // {"a": "x",} leaves no A. Fields therefore cannot go into the record before the whole
        // text has been parsed.
        AddJsonFields(kase.json, record);
        std::string fields;
        for (const adif::FieldView field : record.fields()) {
            fields += std::string(field.name) + "=" + std::string(field.value) + ";";
        }
        EXPECT_EQ(fields, kase.fields) << kase.json;
    }
}

// The two marks differ in how many held values they have, and have a missing value in the date,
// the route or amid the held ones. An empty route beside a missing date checks that the two are
// not confused, since unmarking must put back NULL where NULL was.
TEST(LogMarkRecord, KeepsEveryValueAndTellsNullFromEmpty) {
    const LogMark kMarks[] = {
        {.log = "klog:/home/op/.klog/logbook.dat",
         .before =
             {.key = 42, .held = {"DL1AB", "2026-12-20 18:30:15"}, .mark = "Q", .markDate = std::nullopt, .route = ""},
         .mark = "Y",
         .markDate = "2027-01-03",
         .route = "B"},
        {.log = "cqrlog:cqrlog001",
         .before = {.key = 7, .held = {"G4XYZ", std::nullopt, "09:12"}, .mark = "SMD", .markDate = "2026-12-01"},
         .mark = "MD",
         .markDate = "2027-01-03",
         .route = std::nullopt},
    };
    for (const LogMark& mark : kMarks) {
        // Goes through the written ADIF text and not just the record, so a value lost in
        // formatting or reading would show.
        const std::string text = adif::FormatRecord(MarkRecord(mark));
        const adif::File file = adif::Read(text);
        ASSERT_EQ(file.records.size(), 1u) << text;
        EXPECT_EQ(MarkOfRecord(file.records[0]), mark) << text;
    }
    adif::Record contact;
    contact.Set("CALL", "DL1AB");
    // A plain contact carries no mark and gives nullopt, not a mark with empty values.
    EXPECT_EQ(MarkOfRecord(contact), std::nullopt);
}

TEST(PasswordFile, ReadOnlyWhenNoOneElseMayReadIt) {
    test::StationDir dir;
    const std::string path = (dir.path() / "db.pass").string();
    std::ofstream(path) << "s3cret word\nsecond line\n";
    ::chmod(path.c_str(), 0600);
    // The first line is the password, with its inner space kept and its line end dropped; later
    // lines are ignored.
    EXPECT_EQ(ReadPasswordFile(path), "s3cret word");
    // Read for the group, read for others and write for the group are each refused. The owner
    // could still open the file in all three cases, so the refusal must come from the mode bits.
    for (const mode_t mode : {0640, 0604, 0620}) {
        ::chmod(path.c_str(), mode);
        try {
            ReadPasswordFile(path);
            ADD_FAILURE() << "read with mode " << std::oct << mode;
        } catch (const LoggerFailure& failure) {
            const std::string what = failure.what();
            // The whole message is compared, since it gives the user the command that puts the
            // mode right.
            EXPECT_EQ(what, path + ": readable by others (chmod 600 " + path + ")");
            EXPECT_EQ(what.find("s3cret"), std::string::npos);
        }
    }
    EXPECT_THROW(ReadPasswordFile((dir.path() / "none").string()), LoggerFailure);
    // A directory is a path that exists but holds no password, and it must fail just like the
    // missing file above.
    EXPECT_THROW(ReadPasswordFile(dir.path().string()), LoggerFailure);
}

}  // namespace
}  // namespace qsl::loggers
