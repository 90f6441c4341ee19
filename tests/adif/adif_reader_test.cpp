// SPDX-License-Identifier: GPL-3.0-or-later
// The ADI reader on small files shaped like those real logs write, and on
// broken records.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif.h"
#include "adif/code_page.h"

namespace qsl::adif {
namespace {

std::vector<std::string> Calls(const File& file) {
    std::vector<std::string> calls;
    for (const Record& record : file.records) calls.push_back(record.Get("CALL"));
    return calls;
}

// A desktop FT8 program: a free-text header line, lower-case tags, all of a
// record on one line, LF line ends.
constexpr std::string_view kDigitalModeLog =
    "ADIF Export\n"
    "<adif_ver:5>3.1.0\n"
    "<created_timestamp:15>20261220 183200\n"
    "<programid:6>WSJT-X\n"
    "<programversion:5>2.7.0\n"
    "<eoh>\n"
    "<call:5>Q1XYZ <gridsquare:4>JO62 <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 <qso_date:8>20261220 "
    "<time_on:6>183015 <qso_date_off:8>20261220 <time_off:6>183115 <band:3>20m <freq:9>14.075123 "
    "<station_callsign:5>Q9ABC <my_gridsquare:6>JO31AB <eor>\n"
    "<call:6>Q2ABCD <gridsquare:4>KN05 <mode:4>MFSK <submode:3>FT4 <rst_sent:3>+02 <qso_date:8>20261220 "
    "<time_on:6>184500 <band:3>40m <freq:8>7.047500 <eor>\n";

// A contest logger: upper-case tags, one field a line, CR LF, its own
// application fields.
constexpr std::string_view kContestLog =
    "<ADIF_VER:5>3.1.4\r\n"
    "<PROGRAMID:12>N1MM Logger+\r\n"
    "<EOH>\r\n"
    "<CALL:5>Q3CCC\r\n"
    "<QSO_DATE:8>20261128\r\n"
    "<TIME_ON:6>000112\r\n"
    "<FREQ:8>3.525120\r\n"
    "<MODE:2>CW\r\n"
    "<RST_SENT:3>599\r\n"
    "<STX:1>1\r\n"
    "<APP_N1MM_EXCHANGE1:2>14\r\n"
    "<APP_N1MM_RADIO_NR:1>1\r\n"
    "<EOR>\r\n";

// A web log: no free text, type indicators, mixed case, UTF-8 values
// (lengths in bytes), a user-defined field.
constexpr std::string_view kWebLog =
    "<ADIF_VER:5>3.1.4 <PROGRAMID:7>WebLog1 <USERDEF1:8:N>SOTA_PTS <EOH>\n"
    "<Call:5>Q4DDD <Name:7>J\xc3\xbcrgen <QTH:11>M\xc3\xbcnster, D <QSO_DATE:8:D>20261201 <TIME_ON:4>0915 "
    "<FREQ:8:N>7.074000 <MODE:3>SSB <SUBMODE:3>LSB <QSL_SENT:1>Y <QSLSDATE:8:D>20261205 <SOTA_PTS:1:N>4 <EoR>\n";

TEST(AdifReader, ReadsTheShapesRealLogsWrite) {
    const File digital = Read(kDigitalModeLog);
    EXPECT_TRUE(digital.problems.empty());
    EXPECT_EQ(digital.headerText, "ADIF Export\n");
    ASSERT_EQ(digital.headerFields.size(), 4u);
    EXPECT_EQ(digital.headerFields[2].name, "PROGRAMID");
    EXPECT_EQ(digital.headerFields[2].value, "WSJT-X");
    EXPECT_EQ(Calls(digital), (std::vector<std::string>{"Q1XYZ", "Q2ABCD"}));
    EXPECT_EQ(digital.records[0].Get("FREQ"), "14.075123");
    EXPECT_EQ(digital.records[0].Get("my_gridsquare"), "JO31AB");
    EXPECT_EQ(digital.records[1].Get("SUBMODE"), "FT4");
    EXPECT_FALSE(digital.records[1].Has("RST_RCVD"));

    const File contest = Read(kContestLog);
    EXPECT_TRUE(contest.problems.empty());
    EXPECT_EQ(contest.headerText, "");
    ASSERT_EQ(contest.records.size(), 1u);
    EXPECT_EQ(contest.records[0].Get("TIME_ON"), "000112");  // no CR in the value
    EXPECT_EQ(contest.records[0].Get("APP_N1MM_EXCHANGE1"), "14");
    EXPECT_EQ(contest.records[0].fields().size(), 9u);

    const File web = Read(kWebLog);
    EXPECT_TRUE(web.problems.empty());
    ASSERT_EQ(web.records.size(), 1u);
    const Record& record = web.records[0];
    EXPECT_EQ(record.Get("NAME"), "J\xc3\xbcrgen");
    EXPECT_EQ(record.Get("QTH"), "M\xc3\xbcnster, D");
    EXPECT_EQ(record.fields()[3].type, "D");
    EXPECT_EQ(record.Get("SOTA_PTS"), "4");
    EXPECT_EQ(ToCp437(record.Get("NAME")), "J\x81rgen");
}

TEST(AdifReader, NoHeaderAndNoRecords) {
    EXPECT_TRUE(Read("").records.empty());
    EXPECT_FALSE(Read("").hasHeader);
    const File justHeader = Read("Made by hand\r\n<EOH>\r\n");
    EXPECT_TRUE(justHeader.hasHeader);
    EXPECT_TRUE(justHeader.records.empty());
    EXPECT_TRUE(justHeader.problems.empty());
    // A lone <EOR> with no field is no record.
    EXPECT_EQ(Calls(Read("<EOR>\n<call:3>Q5A<eor><EOR>")), (std::vector<std::string>{"Q5A"}));
}

// The shapes of real programs' logs that a reader can get wrong, byte for
// byte: each with the records it holds, whether it has a header, and the
// problems told. The same bytes read piece by piece read the same.
TEST(AdifReader, TheLogsOfRealProgramsByteForByte) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> calls;
        bool header;
        std::vector<std::string> problems;
    };
    const std::vector<Case> cases = {
        {"a user field whose name holds blanks", "<CALL:4>K5XY <Seq (S):3>001 <EOR>\n", {"K5XY"}, false, {}},
        {"blanks around a name", "<CALL:4>K5XY < RST_SENT :2>59 <EOR>\n", {"K5XY"}, false, {}},
        {"no header, and <EOH> inside a value",
         "<CALL:4>W1AW <COMMENT:5><EOH> <EOR>\n<CALL:4>K1AB <EOR>\n",
         {"W1AW", "K1AB"},
         false,
         {}},
        {"no header, and <EOH> as a tag after the first record",
         "<CALL:4>W1AW <EOR>\n<EOH>\n<CALL:4>K1AB <EOR>\n",
         {"W1AW", "K1AB"},
         false,
         {}},
        {"a header of fields alone",
         "<ADIF_VER:5>3.1.4 <PROGRAMID:4>Test <EOH>\n<CALL:4>W1AW <EOR>\n",
         {"W1AW"},
         true,
         {}},
        {"a header value holding <EOH>", "Export\n<PROGRAMID:5><EOH> <EOH>\n<CALL:4>W1AW <EOR>\n", {"W1AW"}, true, {}},
        {"a header with a stray tag", "Made <by> hand\n<EOH>\n<CALL:4>W1AW <EOR>\n", {"W1AW"}, true, {}},
        {"tags in any case", "x<eoh><call:4>W1AW <Eor><CALL:4>K1AB <eOr>", {"W1AW", "K1AB"}, true, {}},
        {"no <EOR> at all",
         "<CALL:4>W1AW <CALL:4>K1AB",
         {},
         false,
         {"record 1 at byte 0: the record ends before its <EOR>"}},
        {"a record without CALL", "<QSO_DATE:8>20240101 <EOR>\n<CALL:4>K1AB <EOR>\n", {"", "K1AB"}, false, {}},
        {"a control character in a name",
         "<CALL:4>W1AW <EOR>\n<MY\tNAME:3>Tom <EOR>\n<CALL:4>K1AB <EOR>\n",
         {"W1AW", "K1AB"},
         false,
         {"record 2 at byte 19: a tag without a field name"}},
        {"free text and no <EOH>", "A log\n<CALL:4>W1AW <EOR>\n", {"W1AW"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(piece == 0 ? std::string("whole") : std::to_string(piece) + " bytes a piece");
            File file;
            if (piece == 0) {
                file = Read(c.bytes);
            } else {
                std::size_t at = 0;
                std::vector<Record> records;
                file = ReadStream(
                    [&](char* buffer, std::size_t size) {
                        const std::size_t count = std::min({size, piece, c.bytes.size() - at});
                        std::copy_n(c.bytes.data() + at, count, buffer);
                        at += count;
                        return count;
                    },
                    [&records](const RecordView& record) { records.emplace_back(record); }, Start::FileStart, piece);
                file.records = std::move(records);
            }
            EXPECT_EQ(Calls(file), c.calls);
            EXPECT_EQ(file.hasHeader, c.header);
            std::vector<std::string> problems;
            for (const Problem& problem : file.problems) problems.push_back(problem.Text());
            EXPECT_EQ(problems, c.problems);
        }
    }
    const File user = Read(cases[0].bytes);
    EXPECT_EQ(user.records.at(0).Get("SEQ (S)"), "001");
    EXPECT_EQ(user.records.at(0).fields()[1].name, "SEQ (S)");
    EXPECT_EQ(Read(cases[1].bytes).records.at(0).Get("RST_SENT"), "59");
    EXPECT_EQ(Read(cases[2].bytes).records.at(0).Get("COMMENT"), "<EOH>");
    const File header = Read(cases[5].bytes);
    ASSERT_EQ(header.headerFields.size(), 1u);
    EXPECT_EQ(header.headerFields[0].value, "<EOH>");
    EXPECT_EQ(header.headerText, "Export\n");
}

struct BrokenCase {
    const char* what;
    std::string file;
    std::string brokenTag;  // where the fault is reported
    std::string message;
};

// Every broken record is reported with its number and byte offset; the
// whole records before and after it are read.
TEST(AdifReader, BrokenRecordsAreReportedAndSkipped) {
    const std::string before = "header\n<EOH>\n<CALL:5>Q1AAA <EOR>\n";
    const std::string after = "<CALL:5>Q1CCC <EOR>\n";
    const std::vector<BrokenCase> cases = {
        {"a length past the end of the file", before + "<CALL:50>Q1BBB <EOR>\n" + after, "<CALL:50>",
         "a length runs past the end of the file"},
        {"a tag that never closes", before + "<CALL:5 Q1BBB <EOR>\n" + after, "<CALL:5 ", "a tag that never closes"},
        {"a length that is no number", before + "<CALL:5x>Q1BBB <EOR>\n" + after, "<CALL:5x>",
         "a tag with a length that is not a number"},
        {"a length without a name", before + "<:5>Q1BBB <EOR>\n" + after, "<:5>", "a tag without a field name"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const File file = Read(c.file);
        EXPECT_EQ(Calls(file), (std::vector<std::string>{"Q1AAA", "Q1CCC"}));
        ASSERT_EQ(file.problems.size(), 1u);
        EXPECT_EQ(file.problems[0].record, 2u);
        EXPECT_EQ(file.problems[0].offset, c.file.find(c.brokenTag));
        EXPECT_EQ(file.problems[0].message, c.message);
    }
}

TEST(AdifReader, AHalfWrittenLastRecordIsReportedAndTheRestKept) {
    const std::string whole = "<CALL:5>Q1AAA <QSO_DATE:8>20261220 <EOR>\n<CALL:5>Q1BBB <QSO_DATE:8>20261221 <EOR>\n";
    const std::vector<std::pair<std::string, std::string>> cuts = {
        {"<CALL:5>Q1BBB <QSO_DA", "a tag that never closes"},
        {"<CALL:5>Q1BBB <QSO_DATE:8>2026", "a length runs past the end of the file"},
        {"<CALL:5>Q1BBB <QSO_DATE:8>20261221 ", "the record ends before its <EOR>"},
    };
    const std::size_t second = whole.find("<CALL:5>Q1BBB");
    for (const auto& [tail, message] : cuts) {
        SCOPED_TRACE(tail);
        const File file = Read(whole.substr(0, second) + tail);
        EXPECT_EQ(Calls(file), (std::vector<std::string>{"Q1AAA"}));
        ASSERT_EQ(file.problems.size(), 1u);
        EXPECT_EQ(file.problems[0].record, 2u);
        EXPECT_EQ(file.problems[0].message, message);
        EXPECT_EQ(file.problems[0].Text().substr(0, 9), "record 2 ");
    }
}

// Past kMaxTextBytes a value, a tag or the text between fields is a problem
// of its own and none of it is kept; the records around it are read, and a
// value of the bound itself is still one.
TEST(AdifReader, TextPastTheBoundIsAProblemAndIsNotKept) {
    const std::string past(kMaxTextBytes + 1, 'x');
    const std::string first = "<CALL:5>Q1AAA <EOR>\n";
    const std::string last = "<CALL:5>Q1CCC <EOR>\n";
    const std::string longTag = "<COMMENT:" + std::to_string(past.size()) + ">";
    struct Case {
        const char* what;
        std::string before, after;  // the file is before + past + after
        std::size_t record;
        std::size_t offset;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a value", first + longTag, " <EOR>\n" + last, 2, first.size(), "a field longer than 16 MiB"},
        {"a tag", first + "<", ">x <EOR>\n" + last, 2, first.size(), "a tag longer than 16 MiB"},
        {"text between two records", first, last, 2, first.size() - 1, "more than 16 MiB of text between fields"},
        {"text inside a record", first + "<CALL:5>Q1BBB", "<EOR>\n" + last, 2, first.size() + 13,
         "more than 16 MiB of text between fields"},
        {"the header's free text", "", "<EOH>\n" + first + last, 0, 0, "more than 16 MiB of text between fields"},
        {"a header field", "<PROGRAMID:4>test " + longTag, "<EOH>\n" + first + last, 0, 18,
         "a field longer than 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const File file = Read(c.before + past + c.after);
        EXPECT_EQ(Calls(file), (std::vector<std::string>{"Q1AAA", "Q1CCC"}));
        ASSERT_EQ(file.problems.size(), 1u);
        EXPECT_EQ(file.problems[0].record, c.record);
        EXPECT_EQ(file.problems[0].offset, c.offset);
        EXPECT_EQ(file.problems[0].message, c.message);
        EXPECT_LT(file.headerText.size(), kMaxTextBytes);
        for (const Field& field : file.headerFields) EXPECT_LT(field.value.size(), kMaxTextBytes);
    }
    EXPECT_EQ(Read(past + "<EOH>\n").problems.at(0).Text(),
              "the header at byte 0: more than 16 MiB of text between fields");

    const std::string atBound(kMaxTextBytes, 'x');
    const File whole = Read(first + "<COMMENT:" + std::to_string(atBound.size()) + ">" + atBound + " <EOR>\n");
    EXPECT_TRUE(whole.problems.empty());
    ASSERT_EQ(whole.records.size(), 2u);
    EXPECT_EQ(whole.records[1].Get("COMMENT").size(), kMaxTextBytes);
}

// Names compare without regard to the case of their letters, and of
// nothing else: each pair of bytes at each place of names of every length
// up to past three words, against the rule byte by byte.
TEST(AdifReader, NamesAreTheSameWhateverTheCaseOfTheirLettersAlone) {
    const auto sameByte = [](unsigned char x, unsigned char y) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        return lower(x) == lower(y);
    };
    for (std::size_t size = 1; size <= 26; ++size) {
        const std::string base = std::string("qso_date_off_app_qslprint_").substr(0, size);
        for (std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
            for (unsigned x = 0; x < 256; ++x) {
                for (unsigned y = 0; y < 256; ++y) {
                    std::string a = base, b = base;
                    a[at] = static_cast<char>(x);
                    b[at] = static_cast<char>(y);
                    if (SameName(a, b) != sameByte(static_cast<unsigned char>(x), static_cast<unsigned char>(y)))
                        FAIL() << "size " << size << " at " << at << ": " << x << " and " << y;
                }
            }
        }
        std::string upper = base;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(SameName(base, upper));
        EXPECT_FALSE(SameName(base, base + "x"));
    }
}

// The common tag is read apart from the rest near the end of the bytes and
// away from it: each byte in a name, and names of every length, read the
// same wherever they stand.
TEST(AdifReader, ANameReadsTheSameWhereverItStands) {
    const std::string after = "<CALL:4>Q2CD <EOR>\n<CALL:4>Q3EF <EOR>\n<CALL:4>Q4GH <EOR>\n";
    const auto same = [&](const std::string& record) {
        const File alone = Read(record);
        const File followed = Read(record + after);
        ASSERT_EQ(followed.records.size(), alone.records.size() + 3);
        for (std::size_t i = 0; i < alone.records.size(); ++i) EXPECT_EQ(followed.records[i], alone.records[i]);
        ASSERT_EQ(followed.problems.size(), alone.problems.size());
        for (std::size_t i = 0; i < alone.problems.size(); ++i)
            EXPECT_EQ(followed.problems[i].Text(), alone.problems[i].Text());
    };
    for (unsigned c = 1; c < 256; ++c) {
        SCOPED_TRACE("byte " + std::to_string(c));
        same("<CALL:4>Q1AB <N" + std::string(1, static_cast<char>(c)) + "ME:1>x <EOR>\n");
    }
    for (std::size_t size = 1; size <= 40; ++size) {
        SCOPED_TRACE("a name of " + std::to_string(size));
        const std::string name = std::string("APP_QSLPRINT_MY_ANTENNA_AND_MORE_LETTERS").substr(0, size);
        same("<CALL:4>Q1AB <" + name + ":1>x <EOR>\n");
        same("<CALL:4>Q1AB <" + name + ":1:S>x <EOR>\n");
        EXPECT_EQ(Read("<CALL:4>Q1AB <" + name + ":1>x <EOR>\n" + after).records.at(0).Get(name), "x");
    }
}

// A file cut anywhere, as a crash in the middle of an append leaves it:
// the records read end where the last complete one ends, and what lies
// before that reads without a problem.
TEST(AdifReader, TheEndOfTheLastRecordKeepsTheCompleteRecordsOfAFileCutAnywhere) {
    const std::string header = "qslprint labels printed\r\n<ADIF_VER:5>3.1.4 <EOH>\r\n";
    const std::string records[] = {"<CALL:5>Q1AAA <RST_SENT:2>59 <EOR>\r\n", "<CALL:4>Q2BB <EOR>\r\n",
                                   "<CALL:6>Q3CCCC <COMMENT:7>a <EOR> <EOR>\r\n"};
    const std::string file = header + records[0] + records[1] + records[2];
    for (std::size_t cut = header.size(); cut <= file.size(); ++cut) {
        const std::string prefix = file.substr(0, cut);
        const std::size_t keep = Read(prefix).endOfLastRecord;
        std::size_t complete = 0;
        std::size_t end = header.size();
        for (const std::string& record : records) {
            if (end + record.size() - 2 > cut) break;  // its <EOR> is cut
            end += record.size();
            ++complete;
        }
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const File kept = Read(prefix.substr(0, keep));
        EXPECT_TRUE(kept.problems.empty());
        EXPECT_EQ(kept.records.size(), complete);
        EXPECT_LE(keep, cut);
    }
}

// A picker finds what Find finds for each of its names: the first field
// of the name whatever its case, nothing for a name the record lacks, and
// names that share a key (QSO_DATE and QSL_DATE) apart. So it does with a
// memo kept over the records of a log, whose spellings change from record
// to record and outnumber what the memo holds, and with a memo that
// another picker used before.
TEST(AdifReader, APickerFindsWhatFindFinds) {
    constexpr std::array<std::string_view, 6> kNames = {"QSO_DATE",          "CALL", "QSL_DATE",
                                                        "APP_QSLPRINT_CALL", "BAND", "X"};
    const FieldPicker kPicker{kNames};
    constexpr std::array<std::string_view, 3> kOtherNames = {"BAND", "CAL", "MY_CALLSIGN"};
    const FieldPicker kOtherPicker{kOtherNames};
    std::string manySpellings;
    for (int i = 0; i < 400; ++i) {
        // Names of every length up to 20, the picked ones among them in
        // changing case, and the names before them in the other case.
        std::string name = i % 5 == 0 ? std::string(kNames[static_cast<std::size_t>(i / 5 % 6)])
                                      : "N" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 17), '_');
        for (std::size_t at = 0; at < name.size(); ++at) {
            if ((i >> (at % 8) & 1) != 0)
                name[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[at])));
        }
        manySpellings += "<" + name + ":3>" + std::to_string(100 + i) + " " + (i % 7 == 6 ? "<EOR>\n" : "");
    }
    manySpellings += "<EOR>\n";
    // Names that share their length and first eight bytes with a picked one.
    std::string alike;
    for (int i = 0; i < 300; ++i)
        alike += "<MY_CALLS" + std::to_string(100 + i) + ":1>a <MY_CALLSIGN:1>b <my_calls" + std::to_string(400 + i) +
                 ":1>c <EOR>\n";
    FieldPicker::Memo memo, otherMemo;
    for (const std::string& log : std::vector<std::string>{
             "<call:4>Q1AB <Qsl_Date:8>20260101 <QSO_DATE:8>20251231 <x:1>a <X:1>b <EOR>",
             "<QSL_DATE:1>1 <app_qslprint_call:5>Q2 CD <call:0> <CALL:4>Q3EF <EOR>",
             "<BAND:3>20m <EOR>",
             "<GRIDSQUARE:4>JO62 <QSL_SENT:1>Y <EOR>",
             "<CAL:2>Q4 <call:2>Q5 <band:3>40m <Band:3>80m <MY_CALLSIGX:1>a <EOR>\n<my_callsign:1>b <EOR>",
             manySpellings,
             alike,
         }) {
        SCOPED_TRACE(log.substr(0, 60));
        std::size_t records = 0;
        ReadEach(
            log,
            [&](const RecordView& record) {
                ++records;
                FieldPicker::Values values, remembered, other;
                kPicker.Pick(record, values);
                kPicker.Pick(record, remembered, memo);
                for (std::size_t at = 0; at < kNames.size(); ++at) {
                    for (const FieldPicker::Values* picked : {&values, &remembered}) {
                        EXPECT_EQ((*picked)[at], record.Find(kNames[at])) << kNames[at];
                        EXPECT_EQ(picked->Has(at), record.Has(kNames[at])) << kNames[at];
                        EXPECT_EQ(picked->Value(at), record.Value(kNames[at])) << kNames[at];
                    }
                }
                // Now and then with the first picker's memo, which starts over.
                kOtherPicker.Pick(record, other, records % 10 == 0 ? memo : otherMemo);
                for (std::size_t at = 0; at < kOtherNames.size(); ++at)
                    EXPECT_EQ(other[at], record.Find(kOtherNames[at])) << kOtherNames[at];
            },
            Start::BetweenRecords);
        EXPECT_GE(records, 1u);
    }
}

// Read piece by piece, whatever the size of the pieces, a file reads as it
// does whole: the same header, records and problems at the same offsets.
TEST(AdifReader, AStreamReadsAsTheWholeFile) {
    const std::string broken = std::string(kDigitalModeLog) + "<CALL:5>Q5EEE <BAD TAG:3>abc <EOR>\n" +
                               "<CALL:6>Q6F <EOR>\n<CALL:5>Q7GGG <EOR>\n<CALL:4>Q8HH";
    for (const std::string_view file : {kDigitalModeLog, kContestLog, kWebLog, std::string_view(broken)}) {
        const File whole = Read(file);
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{8}, std::size_t{64}, std::size_t{100000}}) {
            SCOPED_TRACE(std::to_string(piece) + " bytes a piece of " + std::string(file.substr(0, 20)));
            std::vector<Record> records;
            const RecordSink keep = [&records](const RecordView& record) { records.emplace_back(record); };
            const auto expectWhole = [&](const File& streamed) {
                EXPECT_EQ(records, whole.records);
                EXPECT_EQ(streamed.headerFields, whole.headerFields);
                EXPECT_EQ(streamed.hasHeader, whole.hasHeader);
                EXPECT_EQ(streamed.headerText, whole.headerText);
                EXPECT_EQ(streamed.endOfLastRecord, whole.endOfLastRecord);
                EXPECT_EQ(streamed.endsOpen, whole.endsOpen);
                ASSERT_EQ(streamed.problems.size(), whole.problems.size());
                for (std::size_t i = 0; i < whole.problems.size(); ++i)
                    EXPECT_EQ(streamed.problems[i].Text(), whole.problems[i].Text());
                records.clear();
            };
            std::size_t at = 0;
            expectWhole(ReadStream(
                [&](char* buffer, std::size_t size) {
                    const std::size_t count = std::min({size, piece, file.size() - at});
                    std::copy_n(file.data() + at, count, buffer);
                    at += count;
                    return count;
                },
                keep, Start::FileStart, piece));
            // Each piece in storage of its own, the one before it wiped
            // and freed: nothing of a piece is read once the next has come.
            // The last piece says so itself, not by a read that finds
            // nothing.
            at = 0;
            std::string storage;
            expectWhole(ReadPieces(
                [&](std::string_view kept) {
                    std::string fresh(kept);
                    const std::size_t count = std::min(std::max(piece, kept.size()), file.size() - at);
                    fresh.append(file.substr(at, count));
                    at += count;
                    std::fill(storage.begin(), storage.end(), '#');
                    storage = std::move(fresh);
                    return Piece{storage, at == file.size()};
                },
                keep));
        }
    }
}

// What a writer must know before it appends: whether bytes written after
// these would be read into something that stands at their end.
TEST(AdifReader, SaysWhenTheBytesEndInsideARecord) {
    const struct {
        std::string_view bytes;
        bool open;
        std::size_t shortBy;
    } cases[] = {
        {"<EOH>\r\n<CALL:4>Q1AB <EOR>\r\n", false, 0},
        {"<EOH>\r\n<CALL:4>Q1AB <EOR>\r\nnothing but a note", false, 0},
        {"<EOH>\r\n<CALL:4>Q1AB <EOR>", false, 0},
        {"<EOH>\r\n<CALL:4>Q1AB <EOR>\r\n<CALL:4>Q2CD ", true, 0},  // a record without <EOR>
        {"<EOH>\r\n<CALL:6>Q1AB <EOR>\r\n", true, 0},               // a value that took the <EOR>
        {"<EOH>\r\n<CALL:20>Q1AB", true, 16},                       // a value that runs past the end
        {"<EOH>\r\n<CALL:20>Q1AB <EOR>\r\n", true, 8},              // the same, an <EOR> inside it
        {"<EOH>\r\n<CALL:4>Q1AB <EOR>\r\n<CALL:4", true, 0},        // a tag that never closes
        {"<EOH>\r\n<CALL:x>Q1AB", true, 0},                         // a broken record without <EOR>
        {"<EOH>\r\n<CALL:x>Q1AB <EOR>\r\n", false, 0},              // broken, and over
        {"ADIF export\r\n<ADIF_VER:5>3.1.4\r\n", true, 0},          // a header without <EOH>
    };
    for (const auto& [bytes, open, shortBy] : cases) {
        SCOPED_TRACE(std::string(bytes));
        const File file = Read(bytes);
        EXPECT_EQ(file.endsOpen, open);
        EXPECT_EQ(file.valueShortBy, shortBy);
    }
    // Read from between two records, a second <EOH> is no header.
    const File part = ReadEach(
        "<CALL:4>Q1AB <EOR> <EOH> <CALL:4>Q2CD <EOR>", [](const RecordView&) {}, Start::BetweenRecords);
    EXPECT_FALSE(part.hasHeader);
}

}  // namespace
}  // namespace qsl::adif
