// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif on sheets and rolls: the PDF of a run read back with poppler's
// tools, written to a file or printed to the station's printer; grouped and
// sorted labels; the start, the offsets, the stocks it knows; and one line
// for what a stock cannot take.

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>

#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"
#include "support/glabels_geometry.h"
#include "support/pdf_text.h"
#include "support/sheet_grid.h"

namespace qsl::e2e {
namespace {

using test::kAveryL7160;

// One contact a record: its call, its day in December 2026 and its time.
std::string Log(const std::vector<std::string>& calls, int firstDay = 1) {
    // The header ends at <eoh>, and what follows is one record a call. The 5 in the version tag is
    // the byte length of "3.1.0".
    std::string log = "<adif_ver:5>3.1.0\n<eoh>\n";
    int day = firstDay;
    for (const std::string& call : calls) {
        // Days below 10 get a leading zero to fill the eight characters of qso_date: 9 gives
        // 20261209, 10 gives 20261210. The month never rolls over, so firstDay plus the number of
        // calls may reach 32 at most.
        const std::string date = "202612" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        // An ADIF field states the length of its value, so the call's is worked out: Q1XYZ gives
        // <call:5>, Q2AB gives <call:4>.
        log += "<call:" + std::to_string(call.size()) + ">" + call + " <mode:3>FT8 <rst_sent:3>-10 <qso_date:8>" +
               date + " <time_on:4>1830 <freq:6>14.074 <eor>\n";
        // A day of its own for each record keeps repeated calls apart as separate contacts and
        // lets a test find one contact by its date.
        ++day;
    }
    return log;
}

// Each test starts from a station with a profile, runs qsladif there and compares where words
// landed with the places expected. Pages count from 0 and labels from 1, so {0, 3} is the third
// label of the first sheet.
class QsladifPages : public AdifStation {
protected:
    void SetUp() override { dir.Write("INFO.DTA", kTomProfileLine); }

    // The positions of the words `text` on the L7160 sheet of `pdf`, by page.
    static std::vector<std::pair<int, int>> Where(const std::string& pdf, const std::string& text) {
        // Every occurrence of the word is kept, so a comparison with a single pair also proves
        // that the word is printed just once. Positions come from the L7160 grid whatever the PDF
        // holds, which is why the roll test reads its pages directly.
        std::vector<std::pair<int, int>> found;
        for (const test::PdfWord& word : test::ReadPdfText(pdf).Find(text))
            found.push_back({word.page, kAveryL7160.PositionOf(word)});
        return found;
    }
    using Places = std::vector<std::pair<int, int>>;
};

TEST_F(QsladifPages, AFileOfTheRunIsItsPdfAndTheSheetIsNotMovedOn) {
    dir.Write("log.adi", Log({"Q1AAA", "Q1AAB", "Q1AAC"}));
    // Something must already be there, to show that -o replaces an earlier file.
    dir.Write("labels.pdf", "an old file");
    const CommandResult result = Qsladif("log.adi --stock 'Avery L7160' -o labels.pdf");
    ASSERT_EQ(result.status, 0) << result.err;
    // The count goes to standard error, which keeps standard output free for the PDF under "-o -".
    EXPECT_EQ(result.err, "qsladif: 3 labels written\n");
    const std::string pdf = dir.Read("labels.pdf");
    EXPECT_EQ(test::PdfPages(pdf), 1);
    EXPECT_EQ(Where(pdf, "Q1AAA"), (Places{{0, 1}}));
    EXPECT_EQ(Where(pdf, "Q1AAC"), (Places{{0, 3}}));
    EXPECT_NE(test::PdfFonts(pdf).find("DejaVuSans"), std::string::npos);
    // A run into a file leaves no next label and no printed marks. The runs below rely on it: they
    // take the same log again without --reprint and still get its contacts.
    EXPECT_FALSE(dir.Exists("NEXTLABEL.DTA"));
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));

    // From label 5, everything 3 mm right and 2 mm down.
    ASSERT_EQ(Qsladif("log.adi --stock avery-l7160 --start 5 -o labels.pdf").status, 0);
    // The stock is also found as avery-l7160, in lower case with a hyphen. This unshifted word is
    // the base that the offset is measured from.
    const test::PdfWord plain = test::ReadPdfText(dir.Read("labels.pdf")).Find("Q1AAA").at(0);
    EXPECT_EQ(kAveryL7160.PositionOf(plain), 5);
    ASSERT_EQ(Qsladif("log.adi --stock avery-l7160 --start 5 --offset 3,2 -o labels.pdf").status, 0);
    const test::PdfWord moved = test::ReadPdfText(dir.Read("labels.pdf")).Find("Q1AAA").at(0);
    // The offset is in mm and the PDF in points of 1/72 inch, so 3 mm is about 8.5 points.
    EXPECT_NEAR(moved.xMin - plain.xMin, 3 * test::SheetGrid::kPointsPerMm, 0.05);
    EXPECT_NEAR(moved.yMin - plain.yMin, 2 * test::SheetGrid::kPointsPerMm, 0.05);

    // On standard output.
    const CommandResult piped = Qsladif("log.adi --stock 'Avery L7160' -o -");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Where(piped.out, "Q1AAB"), (Places{{0, 2}}));
}

TEST_F(QsladifPages, APrintedRunGoesToTheStationsPrinterAndMovesTheSheetOn) {
    dir.Write("qslprint.conf", "stock = Avery L7160\n");
    dir.Write("log.adi", Log({"Q1AAA", "Q1AAB", "Q1AAC"}));
    CommandResult result = Qsladif("log.adi");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "qsladif: 3 labels printed, kept as LPT1-1.pdf\n");
    EXPECT_EQ(Where(Printed(), "Q1AAC"), (Places{{0, 3}}));
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "Q1AAB", "Q1AAC"}));
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "4 Avery L7160\n");

    dir.Write("more.adi", Log({"Q2AAA", "Q2AAB"}, 10));
    ASSERT_EQ(Qsladif("more.adi").status, 0);
    EXPECT_EQ(Where(Printed(), "Q2AAA"), (Places{{0, 4}}));
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "6 Avery L7160\n");
    // --start in place of the next free label; the sheet moves on from it.
    dir.Write("third.adi", Log({"Q3AAA"}, 20));
    ASSERT_EQ(Qsladif("third.adi --start 21").status, 0);
    EXPECT_EQ(Where(Printed(), "Q3AAA"), (Places{{0, 21}}));
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "1 Avery L7160\n");
}

// The temporary copy of a kept PDF that a run killed while it wrote it left
// goes at the next run's; one of a program still running stays.
TEST_F(QsladifPages, AKilledRunsCopyOfItsPdfGoesAtTheNextRun) {
    dir.Write("qslprint.conf", "stock = Avery L7160\n");
    dir.Write("log.adi", Log({"Q1AAA"}));
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string left = "LPT1-1.pdf.tmp" + std::to_string(gone) + "-0";
    const std::string running = "LPT1-1.pdf.tmp" + std::to_string(::getpid()) + "-0";
    dir.Write(left, "%PDF-1.5 cut short");
    dir.Write(running, "%PDF-1.5 being written");
    const CommandResult result = Qsladif("log.adi");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "qsladif: 1 label printed, kept as LPT1-1.pdf\n");
    EXPECT_FALSE(dir.Exists(left));
    EXPECT_TRUE(dir.Exists(running));
}

// A log's UTF-8 reaches the page as its letters, whatever the script: the
// PDF shows them where the strip shows what code page 437 holds of them. A
// letter and a combining mark after it are drawn, and read back, as one.
TEST_F(QsladifPages, LettersOfAnyScriptReachThePage) {
    dir.Write("log.adi",
              "<EOH>\n<CALL:6>SP9XYZ <QSO_DATE:8>20261220 <TIME_ON:4>1830 <MODE:3>FT8 <MY_NAME:7>\xC5\x81ukasz"
              " <MY_RIG:17>\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE FT-991 <MY_ANTENNA:6>\xCE\x96\xCE\xB5\xCF\x80"
              " <STATION_CALLSIGN:6>Zoe\xCC\x81 <EOR>\n");
    ASSERT_EQ(Qsladif("log.adi --stock 'Avery L7160' --layout lines -o labels.pdf").status, 0);
    std::string words;
    for (const test::PdfWord& word : test::ReadPdfText(dir.Read("labels.pdf")).words) words += word.text + " ";
    for (const char* shown : {"\u0141ukasz,", "\u0420\u0430\u0434\u0438\u043e", "\u0396\u03b5\u03c0", "ZO\u00c9"})
        EXPECT_NE(words.find(shown), std::string::npos) << shown << " in: " << words;

    ASSERT_EQ(Qsladif("log.adi --stock strip -o labels.prn").status, 0);
    const std::string strip = dir.Read("labels.prn");
    for (const char* shown : {"Rig - ????? FT-991 ?\xee\xe3", "de ?ukasz, ZOE?"})  // a callsign in capitals
        EXPECT_NE(strip.find(shown), std::string::npos) << shown << " in: " << strip;
}

// NEXTLABEL.DTA is treated as the journal's files are: a link to a file of
// another user is refused before anything prints, and that file is left as
// it was.
TEST_F(QsladifPages, ANextLabelFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
    dir.Write("log.adi", Log({"Q1AAA"}));
    dir.Write("theirs", "3 Avery L7160\n");
    ASSERT_EQ(::chown(dir.File("theirs").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::symlink("theirs", dir.File("NEXTLABEL.DTA").c_str()), 0);
    const CommandResult result = Qsladif("log.adi --stock 'Avery L7160'");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qsladif: NEXTLABEL.DTA: not your file\n");
    EXPECT_EQ(dir.Read("theirs"), "3 Avery L7160\n");
    EXPECT_EQ(dir.Read("LPT1"), "");
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
}

TEST_F(QsladifPages, GroupPutsAStationsContactsOnOneLabelAndTheRestOnTheNext) {
    // Three of Q1XYZ's contacts among others', and then twelve more of its.
    dir.Write("log.adi", Log({"Q1XYZ", "Q2AB", "Q1XYZ", "Q3CD", "Q1XYZ"}));
    CommandResult result = Qsladif("log.adi --stock 'Avery L7160' --layout lines --group -o labels.pdf");
    ASSERT_EQ(result.status, 0) << result.err;
    std::string pdf = dir.Read("labels.pdf");
    EXPECT_EQ(Where(pdf, "Q1XYZ"), (Places{{0, 1}}));
    EXPECT_EQ(Where(pdf, "Q2AB"), (Places{{0, 2}}));
    EXPECT_EQ(Where(pdf, "Q3CD"), (Places{{0, 3}}));
    for (const char* date : {"01-DEC-2026", "03-DEC-2026", "05-DEC-2026"})
        EXPECT_EQ(Where(pdf, date), (Places{{0, 1}}));
    EXPECT_EQ(Where(pdf, "contacts:").size(), 3u);

    dir.Write("log.adi", Log(std::vector<std::string>(15, "Q1XYZ")));
    result = Qsladif("log.adi --stock 'Avery L7160' --layout lines --group -o labels.pdf");
    ASSERT_EQ(result.status, 0) << result.err;
    pdf = dir.Read("labels.pdf");
    const Places headings = Where(pdf, "Q1XYZ");
    ASSERT_GE(headings.size(), 2u);
    for (std::size_t at = 0; at < headings.size(); ++at) EXPECT_EQ(headings[at], (std::pair<int, int>{0, int(at) + 1}));
    // Every contact once, the first on label 1, the last on the last label.
    EXPECT_EQ(Where(pdf, "01-DEC-2026"), (Places{{0, 1}}));
    EXPECT_EQ(Where(pdf, "15-DEC-2026"), (Places{{0, int(headings.size())}}));
    EXPECT_EQ(Where(pdf, "Rig").size(), headings.size());
    // The labels are counted, and the contacts they hold.
    EXPECT_EQ(result.err, "qsladif: " + std::to_string(headings.size()) + " labels (15 contacts) written\n");
}

// What a log holds is printed as a card writes it: a call in capitals; a
// record with BAND and no FREQ shows the band, and so does one whose FREQ
// does not lie in its BAND (a frequency in kHz by mistake), with a warning
// that names it; a station's table says "Band" then.
TEST_F(QsladifPages, TheBandWhereThereIsNoFrequencyInItAndCallsInCapitals) {
    dir.Write("log.adi",
              "<call:6>dl4bdf <band:3>20m <mode:3>FT8 <rst_sent:3>-10 <qso_date:8>20261201 <time_on:4>1830 <eor>\n"
              "<call:5>Q1AAB <freq:5>14200 <band:3>20M <mode:3>SSB <rst_sent:2>59 <qso_date:8>20261202 "
              "<time_on:4>1900 <eor>\n"
              "<call:5>Q1AAC <freq:6>14.074 <band:3>20m <mode:3>FT8 <rst_sent:3>-12 <qso_date:8>20261203 "
              "<time_on:4>2000 <eor>\n");
    CommandResult result = Qsladif("log.adi --stock 'Avery L7163' --layout lines -o labels.pdf");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "qsladif: Q1AAB 2026-12-02 1900: FREQ 14200 does not lie in BAND 20M: the band is printed\n"
              "qsladif: 3 labels written\n");
    std::vector<std::string> lines;
    {
        const test::PdfText text = test::ReadPdfText(dir.Read("labels.pdf"));
        std::string line;
        double y = -1;
        for (const test::PdfWord& word : text.words) {
            if (word.yMin != y && !line.empty()) lines.push_back(line), line.clear();
            y = word.yMin;
            line += (line.empty() ? "" : " ") + word.text;
        }
        lines.push_back(line);
    }
    const auto has = [&](const std::string& wanted) {
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    };
    EXPECT_TRUE(has("* * DL4BDF * * * * Q1AAB * *")) << ::testing::PrintToString(lines);  // two labels a row
    EXPECT_TRUE(has("Confirming our two way FT8 contact on 20m. of")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("Confirming our two way SSB contact on 20M. of"));
    EXPECT_TRUE(has("Confirming our two way FT8 contact on 14.074 MHz. of"));

    dir.Write("log.adi",
              "<call:6>dl4bdf <band:3>20m <mode:3>FT8 <rst_sent:3>-10 <qso_date:8>20261201 "
              "<time_on:4>1830 <eor>\n<call:6>DL4BDF <freq:6>14.074 <mode:3>FT8 <rst_sent:3>-12 "
              "<qso_date:8>20261203 <time_on:4>2000 <eor>\n");
    result = Qsladif("log.adi --stock 'Avery L7163' --layout table --group -o labels.pdf");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "qsladif: 1 label (2 contacts) written\n");
    const test::PdfText grouped = test::ReadPdfText(dir.Read("labels.pdf"));
    EXPECT_EQ(grouped.Find("DL4BDF").size(), 1u);
    EXPECT_EQ(grouped.Find("Band").size(), 1u);
    EXPECT_EQ(grouped.Find("20m").size(), 2u);  // 14.074 lies in 20m
}

// The height of a word's box over its size: DejaVu Sans's ascent and
// descent, 1.164 em.
constexpr double kDejaVuLineHeight = (1901.0 + 483.0) / 2048;
double SizeOf(const test::PdfWord& word) { return (word.yMax - word.yMin) / kDejaVuLineHeight; }

// The table layout, the page stocks' default: on the most common label the
// body is 8 pt or more and the callsign 14 pt or more for one contact with
// the default fields, every word inside its label.
TEST_F(QsladifPages, TheTableLayoutSetsAReadableLabelOnAveryL7160) {
    dir.Write("log.adi", Log({"Q1XYZ"}));
    ASSERT_EQ(Qsladif("log.adi --stock 'Avery L7160' -o labels.pdf").status, 0);
    const test::PdfText text = test::ReadPdfText(dir.Read("labels.pdf"));
    std::string words;
    for (const test::PdfWord& word : text.words) {
        words += word.text + " ";
        EXPECT_EQ(kAveryL7160.PositionOf(word), 1) << word.text;
        EXPECT_GE(SizeOf(word), 8 - 0.01) << word.text;
    }
    EXPECT_EQ(words,
              "Q1XYZ Confirming our QSO Date UTC MHz Mode RST 01-DEC-2026 1830 14.074 FT8 -10 Please QSL - Thanks and "
              "73! de Tom, Q9ABC ");
    EXPECT_GE(SizeOf(text.Find("Q1XYZ").at(0)), 14);
    EXPECT_GE(SizeOf(text.Find("Confirming").at(0)), 8);

    // --layout lines: the strip's lines, as before.
    ASSERT_EQ(Qsladif("log.adi --stock 'Avery L7160' --layout lines -o labels.pdf").status, 0);
    EXPECT_EQ(Where(dir.Read("labels.pdf"), "Rig"), (Places{{0, 1}}));
    dir.Write("qslprint.conf", "layout = lines\n");
    ASSERT_EQ(Qsladif("log.adi --stock 'Avery L7160' -o labels.pdf").status, 0);
    EXPECT_EQ(Where(dir.Read("labels.pdf"), "Rig"), (Places{{0, 1}}));
    ASSERT_EQ(Qsladif("log.adi --stock 'Avery L7160' --layout table -o labels.pdf").status, 0);
    EXPECT_EQ(Where(dir.Read("labels.pdf"), "Rig"), Places{});
}

// Every field of qslprint.conf's list stands on the label when chosen, a
// zero of a callsign slashed when asked.
TEST_F(QsladifPages, EveryChosenFieldIsOnTheLabel) {
    dir.Write("log.adi",
              "<EOH>\n<CALL:6>DL0ABC <QSO_DATE:8>20261204 <TIME_ON:4>0930 <FREQ:5>7.074 <BAND:3>40m <MODE:3>FT8"
              " <RST_SENT:3>-12 <QSL_VIA:5>K1ABC <GRIDSQUARE:6>JO62QM <SAT_NAME:5>AO-91 <PROP_MODE:3>SAT"
              " <QSLMSG:10>TNX FB QSO <STATION_CALLSIGN:5>Q9ABC <OPERATOR:5>Q9XYZ <MY_GRIDSQUARE:4>JN58"
              " <MY_SOTA_REF:9>DL/AL-001 <MY_POTA_REF:7>DE-0001 <MY_IOTA:6>EU-001 <MY_WWFF_REF:9>DLFF-0001 <EOR>\n");
    dir.Write("qslprint.conf",
              "stock = Avery L7160\n"
              "fields = band, via, my-grid, my-sota, my-pota, my-iota, my-wwff, grid, satellite, qslmsg, operator,\n");
    CommandResult result = Qsladif("log.adi -o labels.pdf");
    EXPECT_EQ(result.err, "qsladif: qslprint.conf:2: unknown field \"\" (see man qslprint.conf)\n");
    dir.Write("qslprint.conf",
              "stock = Avery L7160\n"
              "fields = band, via, my-grid, my-sota, my-pota, my-iota, my-wwff, grid, satellite, qslmsg, operator,"
              " rig, slashed-zero\n");
    result = Qsladif("log.adi -o labels.pdf");
    ASSERT_EQ(result.status, 0) << result.err;
    std::string words;
    for (const test::PdfWord& word : test::ReadPdfText(dir.Read("labels.pdf")).words) {
        words += word.text + " ";
        EXPECT_EQ(kAveryL7160.PositionOf(word), 1) << word.text;
    }
    for (const char* shown :
         {"DL\u00D8ABC", "via K1ABC", "Band", "40m", "RST Grid Sat", "-12 JO62QM AO-91", "TNX FB QSO", "Rig - 100 W",
          "(op. Q9XYZ)", "Grid JN58, SOTA DL/AL-001, POTA DE-0001, IOTA EU-001, WWFF DLFF-0001"})
        EXPECT_NE(words.find(shown), std::string::npos) << shown << " in: " << words;
    EXPECT_EQ(words.find("MHz"), std::string::npos) << words;
}

TEST_F(QsladifPages, SortByCallAsABureauWantsThem) {
    // In the log Q3CC has the earliest day but the last call, so it moves from label 3 to label 1
    // between the two sorts.
    dir.Write("log.adi", Log({"Q3CC", "Q1AA", "Q2BB"}));
    ASSERT_EQ(Qsladif("log.adi --stock 'Avery L7160' --sort call -o labels.pdf").status, 0);
    const std::string pdf = dir.Read("labels.pdf");
    EXPECT_EQ(Where(pdf, "Q1AA"), (Places{{0, 1}}));
    EXPECT_EQ(Where(pdf, "Q3CC"), (Places{{0, 3}}));
    ASSERT_EQ(Qsladif("log.adi --stock 'Avery L7160' --sort date -o labels.pdf").status, 0);
    EXPECT_EQ(Where(dir.Read("labels.pdf"), "Q3CC"), (Places{{0, 1}}));
}

// A roll label is a page of its own at the label's size.
TEST_F(QsladifPages, ARollHasAPageALabel) {
    dir.Write("log.adi", Log({"Q1AAA", "Q1AAB"}));
    ASSERT_EQ(Qsladif("log.adi --stock 'Brother DK-11201' -o labels.pdf").status, 0);
    const test::PdfText text = test::ReadPdfText(dir.Read("labels.pdf"));
    ASSERT_EQ(text.pages.size(), 2u);
    // The label lies on its long side: 90 by 29 mm is about 255 by 82 points.
    EXPECT_NEAR(text.pages[0].width, 90 * test::SheetGrid::kPointsPerMm, 0.5);
    EXPECT_NEAR(text.pages[0].height, 29 * test::SheetGrid::kPointsPerMm, 0.5);
    EXPECT_EQ(text.Find("Q1AAB").at(0).page, 1);
}

// gLabels gives its rolls as the tape feeds, narrow side across: each label
// is drawn along its length all the same, on a page of its own of the size
// gLabels gives, every line whole. `roll = portrait` turns the page to the
// way the tape feeds, and the text with it.
TEST_F(QsladifPages, GlabelsRollsAreDrawnAlongTheirLengthEveryLineWhole) {
    dir.Write("log.adi", Log({"Q1AAA", "Q1AAB"}));
    struct Roll {
        const char* brand;
        const char* part;
    };
    for (const Roll roll : {Roll{"Dymo", "99012"}, Roll{"Dymo", "99014"}, Roll{"Dymo", "11356"},
                            Roll{"Brother", "DK-1201"}, Roll{"Brother", "DK-11208-old"}}) {
        const std::string name = std::string(roll.brand) + " " + roll.part;
        SCOPED_TRACE(name);
        const std::optional<test::GlabelsGeometry> geometry = test::FindGlabelsGeometry(roll.brand, roll.part);
        if (!geometry) GTEST_SKIP() << "glabels-data is not installed";
        for (const char* page : {"landscape", "portrait"}) {
            SCOPED_TRACE(page);
            dir.Write("qslprint.conf", "stock = " + name + "\nroll = " + page + "\n");
            const CommandResult result = Qsladif("log.adi -o labels.pdf");
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "qsladif: 2 labels written\n");  // no line cut
            const test::PdfText text = test::ReadPdfText(dir.Read("labels.pdf"));
            ASSERT_EQ(text.pages.size(), 2u);
            const double length = std::max(geometry->labelWidth, geometry->labelHeight);
            const double across = std::min(geometry->labelWidth, geometry->labelHeight);
            const bool portrait = page == std::string("portrait");
            EXPECT_NEAR(text.pages[0].width, portrait ? across : length, 0.1);
            EXPECT_NEAR(text.pages[0].height, portrait ? length : across, 0.1);
            for (const test::PdfWord& word : text.words) {
                EXPECT_GE(word.xMin, 0) << word.text;
                EXPECT_GE(word.yMin, 0) << word.text;
                EXPECT_LE(word.xMax, text.pages[0].width) << word.text;
                EXPECT_LE(word.yMax, text.pages[0].height) << word.text;
            }
            // The callsign runs along the label: across the page, or up it.
            const test::PdfWord call = text.Find("Q1AAB").at(0);
            EXPECT_EQ(call.page, 1);
            EXPECT_EQ(call.yMax - call.yMin > call.xMax - call.xMin, portrait);
        }
    }
}

TEST_F(QsladifPages, ListStocksNamesEveryStockItKnowsAndMarksThoseOffTheirPage) {
    const CommandResult result = Qsladif("--list-stocks");
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* stock : {"\nAvery L7160 ", "\nAvery 5160 ", "\nZweckform 3475 ", "\nBrother DK-11209 ", "\nstrip"})
        EXPECT_NE(("\n" + result.out).find(stock), std::string::npos) << stock;

    // gLabels' Rayfilm 7001 steps 210 mm where its labels are 64 mm apart:
    // listed, marked, and refused before anything is printed or recorded.
    if (!std::filesystem::exists(test::kGlabelsTemplates)) GTEST_SKIP() << "glabels-data is not installed";
    const std::size_t line = result.out.find("\nRayfilm 7001 ");
    ASSERT_NE(line, std::string::npos);
    EXPECT_TRUE(result.out.substr(line + 1, result.out.find('\n', line + 1) - line - 1)
                    .ends_with("  not used: label 7 lies off the page"));
    dir.Write("qslprint.conf", "stock = Rayfilm 7001\n");
    dir.Write("log.adi", Log({"Q1AAA"}));
    for (const char* arguments : {"log.adi", "log.adi -o labels.pdf"}) {
        const CommandResult refused = Qsladif(arguments);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.err.starts_with("qsladif: qslprint.conf:1: Rayfilm 7001: label 7 lies off the page (" +
                                            std::string(test::kGlabelsTemplates) + "/"))
            << refused.err;
    }
    EXPECT_EQ(Printed(), "");
    EXPECT_FALSE(dir.Exists("labels.pdf"));
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
}

// A page run on a built-in stock reads no gLabels template: strace sees no
// file of theirs opened. A stock that only gLabels knows shows that it
// would see one.
TEST_F(QsladifPages, ARunOnABuiltInStockOpensNoGlabelsTemplateFile) {
    if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    if (!std::filesystem::exists(test::kGlabelsTemplates)) GTEST_SKIP() << "glabels-data is not installed";
    dir.Write("log.adi", Log({"Q1AAA"}));
    // LeakSanitizer cannot work under ptrace: a sanitized build leaves leaks to the other tests here.
    const std::string traced =
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 /usr/bin/strace -f -qq -e trace=openat "
        "-o trace.txt \"$QSLADIF\" ";
    const auto opened = [&](const std::string& arguments) {
        const CommandResult result = Shell(traced + arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return dir.Read("trace.txt");
    };
    const std::string builtIn = opened("log.adi --stock 'Avery L7160' -o labels.pdf");
    EXPECT_NE(builtIn.find("libqslsheets.so"), std::string::npos);  // the page library did run
    EXPECT_EQ(builtIn.find(test::kGlabelsTemplates), std::string::npos) << builtIn;
    EXPECT_NE(opened("log.adi --stock 'Avery 5167' -o labels.pdf").find(test::kGlabelsTemplates), std::string::npos);
}

// The user's own template of a name is theirs: it wins over the built-in
// stock of that name, or is refused naming its file and line. Without HOME
// the message for a stock that is not found says that they were not read.
TEST_F(QsladifPages, TheUsersOwnTemplateOfABuiltInNameWinsOrIsRefused) {
    std::filesystem::create_directories(dir.path() / ".config/libglabels/templates");
    const std::string file = dir.File(".config/libglabels/templates/mine.template");
    dir.Write(
        ".config/libglabels/templates/mine.template",
        "<Glabels-templates>\n"
        "<Template brand=\"Avery\" part=\"L7160\" size=\"A4\"><Label-rectangle width=\"90mm\" height=\"50mm\">"
        "<Layout nx=\"2\" ny=\"5\" x0=\"10mm\" y0=\"20mm\" dx=\"100mm\" dy=\"50mm\"/></Label-rectangle></Template>\n"
        "<Template brand=\"Avery\" part=\"L7161\" size=\"A4\"><Label-round radius=\"20mm\"><Layout/></Label-round>"
        "</Template>\n"
        "</Glabels-templates>\n");
    dir.Write("log.adi", Log({"Q1AAA", "Q1AAB"}));
    const std::string home = "env -u XDG_CONFIG_HOME HOME=\"$PWD\" ";
    CommandResult result = Shell(home + "\"$QSLADIF\" log.adi --stock 'Avery L7160' -o labels.pdf");
    ASSERT_EQ(result.status, 0) << result.err;
    const test::SheetGrid own{2, 5, 10, 20, 100, 50, 90, 50};
    EXPECT_EQ(own.PositionOf(test::ReadPdfText(dir.Read("labels.pdf")).Find("Q1AAB").at(0)), 2);

    result = Shell(home + "\"$QSLADIF\" log.adi --stock 'Avery L7161' -o labels.pdf");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "qsladif: Avery L7161 is a round label; qslprint prints on rectangular labels only (" + file + ":3)\n");

    result = Shell("env -u XDG_CONFIG_HOME -u HOME \"$QSLADIF\" log.adi --stock 'Mine M1' -o labels.pdf");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "qsladif: unknown stock \"Mine M1\" (your own templates were not looked at: HOME is not set)\n");
}

// A grouped run of a log of 10,000 contacts: no date, time, frequency, mode
// or report is cut on any label, and every label's body has one size.
TEST_F(QsladifPages, AGroupedRunOfALargeLogCutsNoContactsDataAndKeepsOneBodySize) {
    const std::vector<std::string> frequencies = {"1.840",  "3.573",  "7.074",   "14.074",  "21.074",
                                                  "28.074", "50.313", "144.174", "432.200", "10368.100"};
    const std::vector<std::string> modes = {"FT8", "CW", "SSB", "FT4", "RTTY", "PSK31", "JT65", "MFSK"};
    const std::vector<std::string> reports = {"599", "59", "-10", "+05", "579", "44"};
    std::uint32_t seed = 7;
    const auto next = [&](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    constexpr int kContacts = 10000;
    std::string log = "<adif_ver:5>3.1.0\n<eoh>\n";
    const auto field = [&](const std::string& name, const std::string& value) {
        log += "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
    };
    for (int n = 0; n < kContacts; ++n) {
        const std::uint32_t station = next(6000);
        field("call", "Q" + std::to_string(1 + station % 9) + "A" + static_cast<char>('A' + station / 9 % 26) +
                          static_cast<char>('A' + station / 234 % 26));
        const std::uint32_t month = 1 + next(12), day = 1 + next(28);
        field("qso_date", std::to_string(2010 + next(17)) + (month < 10 ? "0" : "") + std::to_string(month) +
                              (day < 10 ? "0" : "") + std::to_string(day));
        const std::uint32_t minute = next(24 * 60);
        field("time_on", std::to_string(1000000 + minute / 60 * 10000 + minute % 60 * 100).substr(1));
        field("freq", frequencies[next(frequencies.size())]);
        field("mode", modes[next(modes.size())]);
        field("rst_sent", reports[next(reports.size())]);
        log += "<eor>\n";
    }
    dir.Write("log.adi", log);
    const CommandResult result = Qsladif("log.adi --stock 'Avery L7160' --group -o labels.pdf");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("cut short"), std::string::npos) << result.err.substr(0, 400);

    const test::PdfText text = test::ReadPdfText(dir.Read("labels.pdf"));
    int dates = 0;
    std::set<long> bodySizes;
    for (const test::PdfWord& word : text.words) {
        ASSERT_EQ(word.text.find("\u2026"), std::string::npos) << word.text;  // no ellipsis anywhere
        const std::string& w = word.text;
        if (w.size() == 11 && w[2] == '-' && w[6] == '-') ++dates;  // 27-MAR-2010
        if (w == "Confirming") bodySizes.insert(std::lround((word.yMax - word.yMin) * 100));
    }
    EXPECT_EQ(dates, kContacts);
    EXPECT_EQ(bodySizes.size(), 1u);
}

TEST_F(QsladifPages, LongLinesAreCutAndTheContactNamed) {
    dir.Write("INFO.DTA", ProfileLine("Tom", "Q9ABC", std::string(120, 'R'), std::string(120, 'A')));
    dir.Write("log.adi", Log({"Q1AAA"}));
    const CommandResult result = Qsladif("log.adi --stock 'Avery L7160' --layout lines -o labels.pdf");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "qsladif: Q1AAA 2026-12-01 1830: a line of the label is cut short to fit Avery L7160\n"
              "qsladif: 1 label written\n");

    // A field of a mebibyte: laid out only as far as a label could ever
    // show it, cut, and named.
    dir.Write("INFO.DTA", kTomProfileLine);
    const std::string huge(1 << 20, 'M');
    dir.Write("log.adi", "<call:5>Q1AAB <mode:3>FT8 <rst_sent:" + std::to_string(huge.size()) + ">" + huge +
                             " <qso_date:8>20261201 <time_on:4>1830 <freq:6>14.074 <eor>\n");
    const CommandResult huger = Qsladif("log.adi --stock 'Avery L7160' --layout lines -o labels.pdf");
    ASSERT_EQ(huger.status, 0) << huger.err.substr(0, 200);
    EXPECT_EQ(huger.err,
              "qsladif: Q1AAB 2026-12-01 1830: a line of the label is cut short to fit Avery L7160\n"
              "qsladif: 1 label written\n");
    // The ellipsis carries the text it stands for, as far as it was laid out.
    std::size_t longest = 0;
    for (const test::PdfWord& word : test::ReadPdfText(dir.Read("labels.pdf")).words)
        longest = std::max(longest, word.text.size());
    EXPECT_GT(longest, 40u);
    EXPECT_LE(longest, 400u);  // a few hundred characters at most are laid out
}

TEST_F(QsladifPages, WhatTheStockCannotTakeIsOneLine) {
    dir.Write("log.adi", Log({"Q1AAA"}));
    struct Case {
        const char* settings;
        const char* arguments;
        int status;
        const char* err;
    };
    for (const Case c : {
             Case{"", "log.adi --group", 2,
                  "qsladif: --group needs labels on sheets or rolls: the strip prints a label a contact\n"},
             Case{"", "log.adi --layout table", 2,
                  "qsladif: --layout table needs labels on sheets or rolls: the strip prints its six lines\n"},
             Case{"stock = Avery L7160\n", "log.adi --layout grid", 2, "qsladif: --layout: lines or table, not grid\n"},
             Case{"stock = Avery L7160\nlayout = grid\n", "log.adi", 1,
                  "qsladif: qslprint.conf:2: bad layout \"grid\" (lines or table)\n"},
             Case{"", "log.adi --start 2", 2,
                  "qsladif: --start needs labels on sheets or rolls: the strip has no positions\n"},
             Case{"stock = Avery L7160\n", "log.adi --start 22", 2,
                  "qsladif: --start 22: a sheet of Avery L7160 has 21 labels\n"},
             Case{"stock = Avery L7160\n", "log.adi --stock strip --offset 1,1", 2,
                  "qsladif: --offset needs labels on sheets or rolls\n"},
             Case{"stock = Avery L9999\n", "log.adi", 1, "qsladif: qslprint.conf:1: unknown stock \"Avery L9999\"\n"},
             Case{"stock = Avery L7160\nsize = 3\n", "log.adi", 1, "qsladif: qslprint.conf:2: unknown key \"size\"\n"},
             Case{"stock = Avery L7160\noffset = 0, 50\n", "log.adi", 1,
                  "qsladif: qslprint.conf:2: offset 0, 50 mm puts label 19 off the page of Avery L7160\n"},
             Case{"stock = Avery L7160\n", "log.adi --offset 0,50 -o labels.pdf", 1,
                  "qsladif: offset 0, 50 mm puts label 19 off the page of Avery L7160\n"},
             Case{"stock = Avery L7160\nfont = Nope\n", "log.adi", 1,
                  "qsladif: qslprint.conf:2: the font \"Nope\" is not installed\n"},
             Case{"", "log.adi --stock 'Avery L9999'", 1, "qsladif: unknown stock \"Avery L9999\"\n"},
             Case{"", "log.adi --sort band", 2, "qsladif: --sort: call, date or bureau, not band\n"},
             Case{"", "log.adi --start 0", 2, "qsladif: --start: not the number of a label on the sheet: 0\n"},
             Case{"", "log.adi --offset 99,0", 2, "qsladif: --offset: not X,Y in mm, each -50 to 50: 99,0\n"},
             Case{"", "log.adi -o qslprint.conf", 2,
                  "qsladif: -o qslprint.conf: is the station's qslprint.conf, not overwritten\n"},
         }) {
        dir.Write("qslprint.conf", c.settings);
        const CommandResult result = Qsladif(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_EQ(result.err, c.err) << c.arguments;
        EXPECT_EQ(Printed(), "") << c.arguments;
        EXPECT_FALSE(dir.Exists("PRINTED.ADI")) << c.arguments;
    }
    // The strip as the settings leave it: its bytes, as before.
    dir.Write("qslprint.conf", "# no stock: the strip\n");
    ASSERT_EQ(Qsladif("log.adi").status, 0);
    EXPECT_TRUE(Printed().starts_with(std::string(kPrinterSetUp))) << Printed();
}

}  // namespace
}  // namespace qsl::e2e
