// SPDX-License-Identifier: GPL-3.0-or-later
// Which labels qsladif prints, as the real binary in a station directory:
// the records it takes by QSL_SENT and by one or more calls, a file named twice, the station of the
// record's own day, a date format that would command the printer, and which contacts are the
// same as one printed already.

#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"

namespace qsl::e2e {
namespace {

using QsladifChoiceTest = AdifStation;

// One record for each QSL_SENT a log may hold, the call telling which.
const std::string kSentLog =
    "<CALL:6>Q1NONE <EOR>\n<CALL:5>Q1REQ <QSL_SENT:1>R <EOR>\n<CALL:5>Q1QUE <QSL_SENT:1>q <EOR>\n"
    "<CALL:5>Q1NOT <QSL_SENT:1>N <EOR>\n<CALL:5>Q2NOT <QSL_SENT:1>n <EOR>\n<CALL:5>Q1IGN <QSL_SENT:1>I <EOR>\n"
    "<CALL:5>Q1YES <QSL_SENT:1>Y <EOR>\n";

// The calls of a --list table: its lines after the heading, from column 19.
std::vector<std::string> ListedCalls(const std::string& table) {
    std::vector<std::string> calls;
    for (std::size_t line = table.find('\n'); line != std::string::npos && line + 1 < table.size();
         line = table.find('\n', line + 1))
        calls.push_back(table.substr(line + 19, table.find(' ', line + 19) - (line + 19)));
    return calls;
}

TEST_F(QsladifChoiceTest, TakesRecordsByQslSentAndSaysWhatItLeftOutForN) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("log.adi", kSentLog);
    const std::string leftOut = "qsladif: 2 contacts with QSL_SENT N left out (--sent N takes them)\n";
    // An empty table says how to take more.
    const std::string nothing =
        "qsladif: no contact selected (--all takes every record, --sent other QSL_SENT values)\n";
    struct Case {
        std::string options;
        std::vector<std::string> calls;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"", {"Q1NONE", "Q1REQ", "Q1QUE"}, leftOut},
        {"--sent N", {"Q1NOT", "Q2NOT"}, ""},
        {"--sent none,n,R", {"Q1NONE", "Q1REQ", "Q1NOT", "Q2NOT"}, ""},
        {"--sent I,Y", {"Q1IGN", "Q1YES"}, ""},
        {"--all", {"Q1NONE", "Q1REQ", "Q1QUE", "Q1NOT", "Q2NOT", "Q1IGN", "Q1YES"}, ""},
        {"--call Q1NOT", {}, "qsladif: 1 contact with QSL_SENT N left out (--sent N takes them)\n" + nothing},
        {"--call Q1REQ", {"Q1REQ"}, ""},
        // --call again and again: a contact with any of the calls.
        {"--call Q1REQ --call q1que --call Q9ZZZ", {"Q1REQ", "Q1QUE"}, ""},
        {"--call=Q1YES --call Q1NONE", {"Q1NONE"}, ""},
        {"--call Q1YES --call Q1IGN", {}, nothing},
        {"--call Q1YES --call Q1IGN --all", {"Q1IGN", "Q1YES"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const CommandResult list = Qsladif("log.adi --list " + c.options);
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(ListedCalls(list.out), c.calls) << list.out;
        EXPECT_EQ(list.err, c.err);
    }

    // Printing says it too, and prints only what it took.
    const CommandResult print = Qsladif("log.adi");
    EXPECT_EQ(print.status, 0) << print.err;
    EXPECT_EQ(print.err, leftOut + "qsladif: 3 labels printed\n");
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1NONE", "Q1REQ", "Q1QUE"}));

    const CommandResult both = Qsladif("log.adi --all --sent N");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "qsladif: --all and --sent: give one of them\n");
    const CommandResult help = Qsladif("--help");
    EXPECT_NE(help.out.find("--sent N takes those"), std::string::npos) << help.out;
}

TEST_F(QsladifChoiceTest, AFileNamedTwiceIsReadOnce) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("P.ADI", "<CALL:5>Q1XYZ <EOR>\n<CALL:4>Q2AB <EOR>\n");
    ASSERT_EQ(::symlink("P.ADI", (dir.path() / "link.adi").c_str()), 0);
    ASSERT_EQ(::link((dir.path() / "P.ADI").c_str(), (dir.path() / "hard.adi").c_str()), 0);
    const std::string twoLabels = std::string(kPrinterSetUp) +
                                  LabelBytes({"Q1XYZ", "", "", "", "", "", kDefaultPhrases[0]}) +
                                  LabelBytes({"Q2AB", "", "", "", "", "", kDefaultPhrases[0]});
    for (const char* arguments : {"P.ADI P.ADI", "P.ADI ./P.ADI link.adi hard.adi", "- - < P.ADI", "- P.ADI < P.ADI"}) {
        SCOPED_TRACE(arguments);
        const CommandResult run = Qsladif(std::string(arguments) + " -o -");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, twoLabels);
        EXPECT_EQ(run.err, "qsladif: 2 labels written\n");
    }
    // From a pipe as well: standard input named twice is read once.
    const CommandResult piped = Shell("cat P.ADI | \"$QSLADIF\" - - -o -");
    EXPECT_EQ(piped.out, twoLabels) << piped.err;
}

// The card printed again is the card that was sent: the record's own rig,
// antenna, name and call. A record without them gets today's profile.
TEST_F(QsladifChoiceTest, ALabelShowsTheStationOfTheRecordsOwnDay) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("PRINTED.ADI",
              "<CALL:6>DL1ABC <QSO_DATE:8>20251103 <TIME_ON:4>0930 <FREQ:5>7.074 <MODE:3>FT8 <RST_SENT:3>-07 "
              "<MY_RIG:11>IC-705 10 W <MY_ANTENNA:9>EFHW 40 m <QSL_SENT:1>Y <EOR>\n"
              "<CALL:6>DL1ABC <QSO_DATE:8>20260105 <TIME_ON:4>1015 <FREQ:5>7.074 <MODE:3>FT8 <RST_SENT:3>-03 "
              "<MY_NAME:6>Thomas <STATION_CALLSIGN:7>Q9ABC/P <MY_RIG:0> <QSL_SENT:1>Y <EOR>\n"
              "<CALL:6>DL1ABC <QSO_DATE:8>20260712 <TIME_ON:4>1800 <FREQ:5>7.074 <MODE:3>FT8 <RST_SENT:3>-11 "
              "<QSL_SENT:1>Y <EOR>\n");
    const CommandResult run = Qsladif("PRINTED.ADI --all --call DL1ABC -o -");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string today = LabelBytes({"DL1ABC", "12-JUL-2026", "7.074", "FT8", "1800", "-11", kDefaultPhrases[0]});
    std::string ofThatDay = LabelBytes({"DL1ABC", "03-NOV-2025", "7.074", "FT8", "0930", "-07", kDefaultPhrases[0]});
    ofThatDay.replace(ofThatDay.find("100 W transceiver 3-element beam"), 32, "IC-705 10 W EFHW 40 m");
    std::string portable = LabelBytes({"DL1ABC", "05-JAN-2026", "7.074", "FT8", "1015", "-03", kDefaultPhrases[0]});
    portable.replace(portable.find("Tom, Q9ABC"), 10, "Thomas, Q9ABC/P");
    EXPECT_EQ(run.out, std::string(kPrinterSetUp) + ofThatDay + portable + today);
}

TEST_F(QsladifChoiceTest, ADateFormatWithControlCharactersIsRefused) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("log.adi", "<CALL:5>Q1XYZ <QSO_DATE:8>20261220 <EOR>\n");
    // ESC @ and a form feed, SO, DEL, through printf for the shell.
    for (const char* format : {"'DD\\033@\\014MON'", "'DD\\016MON'", "'\\177DD'"}) {
        SCOPED_TRACE(format);
        const CommandResult run = Qsladif(std::string("log.adi --date-format \"$(printf ") + format + ")\"");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "qsladif: --date-format: holds a control character, which the printer would obey\n");
    }
    EXPECT_EQ(Printed(), "");
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    // Its letters are the printer's own, like a log's.
    const CommandResult dotted = Qsladif("log.adi --date-format 'DD\xc2\xb7MON' -o -");
    EXPECT_EQ(dotted.status, 0) << dotted.err;
    EXPECT_NE(dotted.out.find("20\xfa"
                              "DEC at "),
              std::string::npos)
        << dotted.out;
}

// An ADIF field.
std::string Field(std::string_view name, std::string_view value) {
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + std::string(value) + " ";
}

// A contact of Q1XYZ on 20 December 2026 on 20 m, told apart by its report:
// `fields` add to it or stand in for its mode.
std::string Contact(std::string_view report, const std::string& fields, std::string_view mode = "SSB") {
    return Field("CALL", "Q1XYZ") + Field("QSO_DATE", "20261220") + Field("FREQ", "14.205") +
           (mode.empty() ? "" : Field("MODE", mode)) + Field("RST_SENT", report) + fields + "<EOR>\n";
}

std::string WithoutDate(std::string record) {
    return record.erase(record.find(Field("QSO_DATE", "20261220")), Field("QSO_DATE", "20261220").size());
}

// The same contact as one printed: its id first; else the call, band and
// mode, the own call and submode where both have one, and a time within a
// minute of a printed or taken contact itself (never through one left out);
// a contact without a time only by its id or by all its fields alike.
TEST_F(QsladifChoiceTest, AContactIsTheSameAsAPrintedOneByItsIdOrItsMinute) {
    dir.Write("INFO.DTA", kTomProfileLine);
    const std::string printed = Field("QSL_SENT", "Y") + Field("QSLSDATE", "20261221");
    const auto time = [](std::string_view hhmmss) { return Field("TIME_ON", hhmmss); };
    const auto id = [](std::string_view contact) { return Field("APP_QSLPRINT_ID", contact); };
    struct Case {
        const char* what;
        std::string printed;
        std::string log;
        std::vector<std::string> reports;  // of the labels written, in order
    };
    const std::vector<Case> cases = {
        {"minutes in a row: each held against the printed and taken ones, never a chain",
         Contact("50", time("1200") + id("A") + printed),
         Contact("51", time("1201")) + Contact("52", time("1202")) + Contact("53", time("1203")) +
             Contact("54", time("1204")),
         {"52", "54"}},
        {"keyed times that read as none: different ids, different contacts",
         Contact("50", id("A") + Field("APP_QSLPRINT_TIME", "9h30") + printed),
         Contact("51", id("B") + Field("APP_QSLPRINT_TIME", "18h45")) +
             Contact("52", id("C") + Field("APP_QSLPRINT_TIME", "9:30 pm")) +
             Contact("53", id("A") + Field("APP_QSLPRINT_TIME", "9h30")),
         {"51", "52"}},
        {"no time and no id: the same only with all fields alike",
         Contact("50", id("A") + printed),
         Contact("50", "") + Contact("51", "") + Contact("51", Field("QSL_SENT", "N")),
         {"51"}},
        {"no date: never a minute",
         WithoutDate(Contact("50", time("1200") + id("A") + printed)),
         WithoutDate(Contact("50", time("1200"))) + WithoutDate(Contact("51", time("1200"))),
         {"51"}},
        {"two own calls are two cards; a record without one is either",
         Contact("50", time("1200") + Field("STATION_CALLSIGN", "Q9ABC") + id("A") + printed),
         Contact("51", time("1200") + Field("STATION_CALLSIGN", "Q9XYZ")) + Contact("52", time("120030")) +
             Contact("53", time("1200") + Field("STATION_CALLSIGN", "q9abc")),
         {"51"}},
        {"the submode decides between two MFSK modes",
         Contact("50", time("1200") + Field("SUBMODE", "FT4") + id("A") + printed, "MFSK"),
         Contact("51", time("1200") + Field("SUBMODE", "JS8"), "MFSK") + Contact("52", time("1200"), "FT4") +
             Contact("53", time("1200") + Field("SUBMODE", "JS8"), "MFSK"),
         {"51"}},
        {"an id decides first, whatever the time; other ids by the minute",
         Contact("50", time("1200") + id("A") + printed),
         Contact("51", time("1500") + id("A")) + Contact("52", time("120030") + id("B")) +
             Contact("53", time("1500") + id("C")),
         {"53"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("PRINTED.ADI", c.printed);
        dir.Write("log.adi", c.log);
        const CommandResult run = Qsladif("log.adi -o -");
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> reports;
        for (std::size_t at = run.out.find("RST "); at != std::string::npos; at = run.out.find("RST ", at + 1))
            reports.push_back(run.out.substr(at + 4, 2));
        EXPECT_EQ(reports, c.reports) << run.err;
    }
}

}  // namespace
}  // namespace qsl::e2e
