// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif on the files of a station directory: the same label bytes as
// qslprint, the records it selects, its output piped into qslpreview, and
// one clear line for what it cannot do.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"

namespace qsl::e2e {
namespace {

using QsladifTest = AdifStation;

const std::string& kWorkedExample = kWorkedExampleBytes;

// A small log in the shape a desktop FT8 program writes.
const std::string kDigitalLog =
    "ADIF Export\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<eoh>\n"
    "<call:5>Q1XYZ <mode:3>FT8 <rst_sent:3>-10 <qso_date:8>20261130 <time_on:6>183015 <band:3>20m "
    "<freq:9>14.075123 <eor>\n"
    "<call:4>Q2AB <mode:4>MFSK <submode:3>FT4 <rst_sent:3>+02 <qso_date:8>20261201 <time_on:6>090500 "
    "<freq:8>7.047500 <eor>\n"
    "<call:4>Q3CD <mode:3>FT8 <rst_sent:3>-05 <qso_date:8>20261215 <time_on:6>120000 <freq:8>7.074000 "
    "<qsl_rcvd:1>Y <eor>\n"
    "<call:4>Q4EF <mode:3>FT8 <rst_sent:3>-15 <qso_date:8>20261220 <time_on:6>235959 <freq:9>14.074000 "
    "<qsl_sent:1>Y <eor>\n";

std::vector<std::string> ListedCalls(const std::string& table) {
    std::vector<std::string> calls;
    std::size_t line = table.find('\n');  // past the heading
    while (line != std::string::npos && line + 1 < table.size()) {
        const std::size_t next = table.find('\n', line + 1);
        calls.push_back(table.substr(line + 1 + 18, table.find(' ', line + 1 + 18) - (line + 1 + 18)));
        line = next;
    }
    return calls;
}

TEST_F(QsladifTest, TheWorkedExampleIsByteForByteWhatQslprintPrinted) {
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));
    run.Send(ContactKeys("Q1XYZ", "1423", "59", 'P') + "P\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    ASSERT_EQ(Printed(), kWorkedExample);
    ASSERT_TRUE(run.WaitUntil([&] { return dir.Exists("PRINTED.ADI"); }));

    // Again from qslprint's own record, and from another log's record of the
    // same contact with the date written as typed there.
    CommandResult again = Qsladif("PRINTED.ADI --all -o again.prn");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(dir.Read("again.prn"), kWorkedExample);
    dir.Write("other.adi",
              "<CALL:5>Q1XYZ <QSO_DATE:8>19890303 <TIME_ON:4>1423 <FREQ:6>14.205 <MODE:3>SSB "
              "<RST_SENT:2>59 <EOR>\n");
    // It stands in PRINTED.ADI already: printed again only when asked.
    CommandResult other = Qsladif("other.adi --date-format DD-ROMAN-YY -o -");
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.out, "");
    other = Qsladif("other.adi --date-format DD-ROMAN-YY --reprint -o -");
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.out, kWorkedExample);
    EXPECT_EQ(Calls("PRINTED.ADI"), std::vector<std::string>{"Q1XYZ"});  // -o marks nothing
}

TEST_F(QsladifTest, SelectsByDateCallBandModeAndQslSent) {
    dir.Write("wsjtx_log.adi", kDigitalLog);
    dir.Write("INFO.DTA", kTomProfileLine);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {"Q1XYZ", "Q2AB", "Q3CD"}},
        {"--all", {"Q1XYZ", "Q2AB", "Q3CD", "Q4EF"}},
        {"--since 2026-12-01", {"Q2AB", "Q3CD"}},
        {"--all --since 01-XII-26 --until 2026-12-15", {"Q2AB", "Q3CD"}},
        {"--until 20261130", {"Q1XYZ"}},
        {"--band 40M", {"Q2AB", "Q3CD"}},
        {"--mode ft4", {"Q2AB"}},
        {"--mode MFSK", {"Q2AB"}},
        {"--call q3cd", {"Q3CD"}},
        {"--all --since 2027-01-01", {}},
    };
    for (const auto& [options, calls] : cases) {
        SCOPED_TRACE(options);
        const CommandResult list = Qsladif("wsjtx_log.adi --list " + options);
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(ListedCalls(list.out), calls) << list.out;
    }
    EXPECT_EQ(Printed(), "");

    // Printed: the label fields from ADIF, then marked.
    const CommandResult print = Qsladif("wsjtx_log.adi --since 2026-12-15");
    EXPECT_EQ(print.status, 0) << print.err;
    EXPECT_EQ(Printed(), std::string(kPrinterSetUp) +
                             LabelBytes({"Q3CD", "15-DEC-2026", "7.074", "FT8", "1200", "-05", kDefaultPhrases[1]}));
    EXPECT_EQ(Calls("PRINTED.ADI"), std::vector<std::string>{"Q3CD"});
    EXPECT_EQ(ListedCalls(Qsladif("PRINTED.ADI --list").out), std::vector<std::string>{});
    EXPECT_EQ(ListedCalls(Qsladif("PRINTED.ADI --list --all").out), std::vector<std::string>{"Q3CD"});
}

TEST_F(QsladifTest, ItsOutputPipesIntoThePreview) {
    dir.Write("wsjtx_log.adi", kDigitalLog);
    dir.Write("INFO.DTA", kTomProfileLine);
    const CommandResult run = Shell("\"$QSLADIF\" wsjtx_log.adi -o - | \"$QSLPREVIEW\" - -o labels.svg");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string svg = dir.Read("labels.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_EQ(svg.find("Q4EF"), std::string::npos);
    for (const char* call : {"Q1XYZ", "Q2AB", "Q3CD"}) EXPECT_NE(svg.find(call), std::string::npos) << call;
}

// A label whose line passes 80 columns goes on over a seventh line, and
// every label after it prints that much lower (the strip's rule, kept):
// qsladif and the preview say which label did so.
TEST_F(QsladifTest, ThePreviewNamesTheLabelWhoseLinePassed80Columns) {
    dir.Write("INFO.DTA", kTomProfileLine);
    const auto log = [](const std::vector<std::string>& modes) {
        std::string text;
        for (std::size_t at = 0; at < modes.size(); ++at) {
            const std::string minute = std::to_string(10 + at);
            text += "<call:5>Q1X" + minute + " <mode:" + std::to_string(modes[at].size()) + ">" + modes[at] +
                    " <rst_sent:3>-10 <qso_date:8>20261220 <time_on:4>18" + minute + " <freq:6>14.074 <eor>\n";
        }
        return text;
    };
    const std::string preview = "\"$QSLADIF\" log.adi -o - | \"$QSLPREVIEW\" - -o labels.svg";
    dir.Write("log.adi", log({"FT8", "FT8", "A-MODE-NAME-LONG-ENOUGH-TO-RUN-PAST-EIGHTY-COLUMNS", "FT8"}));
    const CommandResult run = Shell(preview);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "qsladif: Q1X12 2026-12-20 1812: a line of the label passes 80 columns, so every label after it "
              "prints lower on the strip\n"
              "qsladif: 4 labels written\n"
              "qslpreview: label 3 takes 7 lines, not 6 (a line past 80 columns): every label after it prints 1 line "
              "lower\n");
    dir.Write("log.adi", log({"FT8", "FT8", "FT8"}));
    EXPECT_EQ(Shell(preview).err, "qsladif: 3 labels written\n");
}

// qslprint's own fields hold the pictures of typed control bytes. A record
// written to look like one must not send the printer an erase (ESC [ 2 J), a
// reset (ESC @), double width (SO), a cancel (DC2), a form feed, a line feed
// that adds a line to the label, or DEL: each comes out as a blank.
TEST_F(QsladifTest, PicturesOfControlBytesInItsOwnFieldsPrintAsBlanks) {
    dir.Write("INFO.DTA", kTomProfileLine);
    adif::Record record;
    record.Set("CALL", "Q1XYZ");
    record.Set("APP_QSLPRINT_CALL", "\u2190[2J\u2190@W1");
    record.Set("APP_QSLPRINT_DATE", "03-III-89");
    record.Set("APP_QSLPRINT_TIME", "14\u25d923");
    record.Set("APP_QSLPRINT_FREQ", "14.205");
    record.Set("APP_QSLPRINT_MODE", "\u266bSSB\u2195");
    record.Set("APP_QSLPRINT_REPORT", "5\u2640\u23029");
    dir.Write("forged.adi", adif::FormatRecord(record));

    const CommandResult run = Qsladif("forged.adi --all -o labels.prn");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string printed = dir.Read("labels.prn");
    EXPECT_EQ(printed, std::string(kPrinterSetUp) + LabelBytes({" [2J @W1", "03-III-89", "14.205", " SSB ", "14 23",
                                                                "5  9", kDefaultPhrases[0]}));
    // Past the set-up, the only control bytes are the label's own: SO, SI,
    // DC2 at the start of their lines and CR LF at their ends.
    std::string controls;
    for (char c : printed.substr(kPrinterSetUp.size()))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) controls += c;
    EXPECT_EQ(controls, "\x0e\r\n\x0f\r\n\r\n\r\n\r\n\x12\r\n");
}

// A printer that fails is named, and a device or file without room says
// "Disk full" (a printer's own port says "Out of paper"); nothing is
// recorded then.
TEST_F(QsladifTest, APrinterThatFailsIsNamed) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("log.adi", kDigitalLog);
    struct Case {
        const char* target;  // LPT1 links here; "" none
        const char* message;
    };
    for (const Case c : {Case{"/dev/full", "qsladif: printer LPT1: Disk full\n"},
                         Case{"no-such-file",
                              "qsladif: printer LPT1: Device unavailable: a link to no-such-file, which leads to "
                              "nothing\n"},
                         Case{"", "qsladif: printer LPT1: Device unavailable: a directory\n"}}) {
        SCOPED_TRACE(c.target);
        dir.Remove("LPT1");
        if (*c.target != '\0') ::symlink(c.target, dir.File("LPT1").c_str());
        else ::mkdir(dir.File("LPT1").c_str(), 0700);
        const CommandResult run = Qsladif("log.adi");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.ends_with(c.message)) << run.err;
        EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
        std::filesystem::remove_all(dir.File("LPT1"));
    }
}

TEST_F(QsladifTest, ABadFileOrOptionIsOneLineAndPrintsNothing) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("good.adi", kDigitalLog);
    dir.Write("broken.adi", "<CALL:5>Q1AAA <EOR>\n<CALL:50>Q1BBB <EOR>\n");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"good.adi broken.adi", "qsladif: broken.adi: record 2 at byte 20: a length runs past the end of the file\n"},
        {"missing.adi", "qsladif: missing.adi: File not found\n"},
        {"good.adi --since yesterday", "qsladif: --since: not a date: yesterday\n"},
        {"good.adi --colour", "qsladif: unknown option --colour (qsladif --help lists them)\n"},
        {"", "qsladif: no ADIF file named (qsladif --help)\n"},
        {"good.adi --station nowhere", "qsladif: nowhere/INFO.DTA: File not found\n"},
        {"good.adi -o", "qsladif: -o needs a value\n"},
        {"good.adi -o pipe", "qsladif: pipe: nothing reads from it\n"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        const CommandResult run = Qsladif(arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(Printed(), "");
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));

    const CommandResult help = Qsladif("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: qsladif [options] FILE.adi...\n", 0), 0u);
    const CommandResult version = Qsladif("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("qsladif ", 0), 0u);
}

}  // namespace
}  // namespace qsl::e2e
