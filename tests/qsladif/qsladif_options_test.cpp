// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif's choice of records by QSL_SENT and its --list rows, through the
// tool as the program runs it, and the options that reach the label or the
// choice, read from the command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "qsladif/options.h"
#include "qsladif/qsladif_tool.h"
#include "support/station_dir.h"

namespace qsl::qsladif {
namespace {

Options Parsed(std::vector<std::string> args) {
    args.push_back("log.adi");
    return ParseOptions(args, 2026);
}

struct Listed {
    int status = -1;
    std::string rows;  // the table without its heading
    std::string err;
};

// qsladif --list of `log` in a station directory of its own, whose
// PRINTED.ADI holds `printed`.
Listed List(const std::string& log, std::vector<std::string> args, const std::string& printed = "") {
    const test::StationDir dir;
    args.insert(args.end(), {"--list", "--station", dir.path().string(), dir.Write("log.adi", log)});
    if (!printed.empty()) dir.Write("PRINTED.ADI", printed);
    std::ostringstream out, err;
    Listed listed;
    listed.status = Run(args, out, err);
    const std::string table = out.str();
    listed.rows = table.substr(std::min(table.size(), table.find('\n') + 1));
    listed.err = err.str();
    return listed;
}

// Each QSL_SENT value (none, empty, and each letter in both cases) under the
// default, --sent and --all: T taken, - left out, n left out for N alone.
TEST(QsladifChoice, ByQslSent) {
    const std::vector<const char*> values = {nullptr, "", "R", "r", "Q", "q", "N", "n", "I", "i", "Y", "y"};
    // A record a value, its call telling which: Q0A for the first.
    std::string log;
    for (std::size_t at = 0; at < values.size(); ++at) {
        log += "<CALL:3>Q" + std::to_string(at % 10) + static_cast<char>('A' + at / 10) + " ";
        if (values[at] != nullptr)
            log += "<QSL_SENT:" + std::to_string(std::string(values[at]).size()) + ">" + values[at] + " ";
        log += "<EOR>\n";
    }
    struct Case {
        std::vector<std::string> options;
        std::string choices;  // one letter for each of `values`
    };
    const std::vector<Case> cases = {
        {{}, "TTTTTTnn----"},
        {{"--sent", "N"}, "------TT----"},
        {{"--sent", "n,R,q"}, "--TTTTTT----"},
        {{"--sent", "none,R,Q"}, "TTTTTT------"},
        {{"--sent", "Y,I"}, "--------TTTT"},
        {{"--all"}, "TTTTTTTTTTTT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const Listed listed = List(log, c.options);
        EXPECT_EQ(listed.status, 0) << listed.err;
        // The table shows the records taken; standard error counts those
        // left out for N alone.
        std::string taken, expected;
        for (std::size_t at = 0; at < values.size(); ++at) {
            const std::string call = "Q" + std::to_string(at % 10) + static_cast<char>('A' + at / 10);
            taken += listed.rows.find(call) != std::string::npos ? 'T' : '-';
            expected += c.choices[at] == 'T' ? 'T' : '-';
        }
        EXPECT_EQ(taken, expected) << listed.rows;
        const auto forN = std::ranges::count(c.choices, 'n');
        const std::string told = "qsladif: " + std::to_string(forN) + (forN == 1 ? " contact" : " contacts") +
                                 " with QSL_SENT N left out (--sent N takes them)\n";
        EXPECT_EQ(listed.err.find(told) != std::string::npos, forN > 0) << listed.err;
    }
    // A record that the other options leave out is not one left out for N.
    const Listed other = List("<CALL:5>Q1XYZ <QSL_SENT:1>N <EOR>\n", {"--call", "Q2AB"});
    EXPECT_EQ(other.rows, "");
    EXPECT_EQ(other.err.find("QSL_SENT N"), std::string::npos) << other.err;
}

TEST(QsladifOptions, WrongValuesAreRefusedWithTheirReason) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--sent", "X"}, "--sent: not a QSL_SENT value: \"X\" (Y, N, R, Q, I or none)"},
        {{"--sent", "N,"}, "--sent: not a QSL_SENT value: \"\" (Y, N, R, Q, I or none)"},
        {{"--sent", "N", "--all"}, "--all and --sent: give one of them"},
        {{"--date-format", "DD\x1b@\fMON"}, "--date-format: holds a control character, which the printer would obey"},
        {{"--date-format", "DD\x7fMON"}, "--date-format: holds a control character, which the printer would obey"},
        {{"--date-format", "DD\nMON"}, "--date-format: holds a control character, which the printer would obey"},
        {{"--date-format", ""}, "--date-format needs a value"},
        {{"--settle", "cups:labels:17"}, "--settle needs the job (as a run named it) and printed or again"},
        {{"--settle", "cups:labels:17", "yes"}, "--settle needs the job (as a run named it) and printed or again"},
        {{"--settle", "", "again"}, "--settle needs the job (as a run named it) and printed or again"},
        {{"--settle", "cups:labels:17", "again", "log.adi"}, "--settle reads the station's own files: name no log"},
        {{"--settle", "cups:labels:17", "printed", "--unmark-log", "R"},
         "--unmark-log, --sent-since and --settle: give one of them"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        try {
            Parsed(args);
            ADD_FAILURE() << "taken";
        } catch (const UsageError& bad) {
            EXPECT_EQ(std::string(bad.what()), message);
        }
    }
}

// The date format reaches the label in the printer's code page, as a value
// of a log would: UTF-8 and ISO 8859-1 letters become code page 437, and a
// character that stands for a control byte there becomes '?'.
TEST(QsladifOptions, TheDateFormatIsTakenAsALogsValue) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DD-MON-YYYY", "DD-MON-YYYY"},
        {"DD\xc2\xb7MON", "DD\xc2\xb7MON"},  // a middle dot in UTF-8
        {"DD\xb7MON", "DD\xc2\xb7MON"},      // and in ISO 8859-1
        {"DD\xe2\x86\x90MON", "DD?MON"},     // the arrow that stands for ESC
    };
    for (const auto& [given, taken] : cases) {
        const Options options = Parsed({"--date-format", given});
        EXPECT_EQ(options.label.dateFormat, taken) << given;
        EXPECT_TRUE(options.label.reformatDate);
    }
}

// A row of --list is padded to its columns with blanks, with one blank
// after a value that fills its column or more (as one longer than the
// copy in words covers); a value of other bytes than printable ASCII shows
// in UTF-8 as the label prints it; a date that is one (blanks around it
// too) shows as such, and one that is not as it stands; the band comes from FREQ when BAND is
// missing. With PRINTED.ADI, the day each printed, or "yes".
TEST(QsladifList, RowsStandInTheirColumns) {
    const std::string log =
        "<CALL:5>Q1ABC <QSO_DATE:8>20261221 <TIME_ON:6>093000 <BAND:3>20m <FREQ:9>14.074000 <MODE:4>MFSK "
        "<SUBMODE:3>FT4 <RST_SENT:3>-10 <EOR>\n"
        "<call:20>Q2ABCDEFGHIJKLMNOPQR <qso_date:8>2026-1-1 <time_on:2>12 <freq:5>7.074 <mode:2>CW "
        "<rst_sent:3>599 <qsl_sent:1>R <EOR>\n"
        "<CALL:6>M\xfcller <QSO_DATE:8>20260230 <FREQ:18>144.30000000000000 <MODE:3>SSB <QSL_SENT:1>Q <EOR>\n"
        "<CALL:5>Q4XYZ <QSO_DATE:8>19991231 <TIME_ON:4>2359 <BAND:12>longbandname <MODE:3>FT8 "
        "<RST_SENT:13>-10 and again <EOR>\n"
        "<CALL:5>Q5XYZ <QSO_DATE:8>20261221 <TIME_ON:4>0000 <BAND:4>70CM <MODE:3>FT8 <EOR>\n"
        "<CALL:5>Q6XYZ <QSO_DATE:11> 20261221\t  <MODE:3>FT8 <EOR>\n";
    const std::string rows =
        "2026-12-21  0930  Q1ABC                           20m     14.074000   FT4     -10   \n"
        "2026-1-1    12    Q2ABCDEFGHIJKLMNOPQR                     40m     7.074       CW      599   R\n"
        "20260230          M\xc3\xbcller                          2m      144.30000000000000 SSB           Q\n"
        "1999-12-31  2359  Q4XYZ                           longbandname             FT8     -10 and again ";
    const std::string blankDate =
        "2026-12-21        Q6XYZ                                               FT8           \n";
    const std::string unprinted =
        rows + "\n2026-12-21  0000  Q5XYZ                           70CM                FT8           \n" + blankDate;
    const std::string printedRows = rows +
                                    "          yes\n2026-12-21  0000  Q5XYZ                           70CM             "
                                    "   FT8                     2026-12-22\n" +
                                    blankDate;

    const std::string printed =
        "<CALL:5>Q5XYZ <QSO_DATE:8>20261221 <TIME_ON:4>0000 <BAND:4>70CM <MODE:3>FT8 "
        "<QSLSDATE:8>20261222 <EOR>\n"
        "<CALL:5>Q4XYZ <QSO_DATE:8>19991231 <TIME_ON:4>2359 <BAND:12>longbandname <MODE:3>FT8 <EOR>\n";
    for (const bool withPrinted : {false, true}) {
        const Listed listed = List(log, {"--all"}, withPrinted ? printed : "");
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.rows, withPrinted ? printedRows : unprinted);
    }
}

// The options named where a line of `text` starts with `start` (a line of
// --help, a .TP item of the manual page, a row of the README's table).
std::set<std::string> OptionsNamed(const std::string& text, const std::string& start) {
    static const std::regex kOption("(^|[ `,])(--[a-z][a-z-]*|-o)\\b");
    std::set<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(start)) continue;
        // The option names of an item stand before its first word of prose.
        const std::string item = line.substr(0, std::min(line.find(" | ", start.size()), line.find("   ")));
        for (auto at = std::sregex_iterator(item.begin(), item.end(), kOption); at != std::sregex_iterator(); ++at)
            names.insert((*at)[2]);
    }
    return names;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The section of `text` from the line `from` to the line `to`.
std::string Section(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "";
    return text.substr(start, text.find(to, start) - start);
}

// The options that --help, the manual page and the README's table name are
// one set, and the command line takes each of them.
TEST(QsladifOptions, HelpManualAndReadmeNameTheOptionsItTakes) {
    const std::set<std::string> help = OptionsNamed(kUsage, "  -");
    EXPECT_GT(help.size(), 20u);
    // The manual page's items, each the line after a .TP, with roff's "\-" as "-".
    std::string manual = Section(ReadWhole(QSL_SOURCE_DIR "/man/qsladif.1.in"), "\n.SH OPTIONS", "\n.SH FILES");
    manual = std::regex_replace(manual, std::regex("\\\\-"), "-");
    manual = std::regex_replace(manual, std::regex("\\.TP\n\\.[BIR]+ "), "ITEM ");
    EXPECT_EQ(OptionsNamed(manual, "ITEM "), help) << "the manual page's OPTIONS";
    const std::string readme =
        Section(ReadWhole(QSL_SOURCE_DIR "/README.md"), "\n## Labels from any log: qsladif", "\nWhat the label shows");
    std::set<std::string> inReadme = OptionsNamed(readme, "| `-");
    EXPECT_EQ(inReadme, help) << "the README's table of qsladif's options";
    for (const std::string& option : help) {
        SCOPED_TRACE(option);
        try {
            Parsed({option, "x"});
        } catch (const UsageError& error) {
            EXPECT_FALSE(std::string(error.what()).starts_with("unknown option")) << error.what();
        }
    }
}

}  // namespace
}  // namespace qsl::qsladif
