// SPDX-License-Identifier: GPL-3.0-or-later
// Which labels qsladif prints, as the real binary in a station directory:
// the records it takes by QSL_SENT and by one or more calls, a file named twice, the station of the
// record's own day, and a date format that would command the printer.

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

}  // namespace
}  // namespace qsl::e2e
