// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF of page labels, read back with poppler's tools: where every word
// landed, on which page, in which font.

#include "sheets/page_drawing.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "sheets/stock_catalogue.h"
#include "support/failure_text.h"
#include "support/pdf_text.h"

namespace qsl::sheets {
namespace {

// How far poppler's box of a word may stand out of the box the writer set it
// in: its rounding of the font's ascent and descent.
constexpr double kTolerance = 0.25;

// A callsign of its own for label `n`: Q1XAA, Q1XAB, ...
std::string Callsign(int n) {
    return std::string("Q1X") + static_cast<char>('A' + n / 26 % 26) + static_cast<char>('A' + n % 26);
}

// The six lines of the strip's label, in UTF-8 as the writer takes them.
PageLabel StripLabel(int n, const std::string& rig = "100 W transceiver",
                     const std::string& antenna = "3-element beam") {
    PageLabel label;
    label.lines = {{true, "* *  " + Callsign(n) + "  * *"},
                   {false, "Confirming our two way SSB contact on 14.205 MHz. of"},
                   {false, "03-III-89 at 1423 UTC.  Your signals were RST 59"},
                   {false, "Rig - " + rig + " " + antenna},
                   {false, "Please QSL - Thanks and 73! de Tom, Q9ABC"},
                   {false, ""}};
    return label;
}

PageRun RunOf(const Stock& stock, int labels, int start = 1) {
    PageRun run;
    run.stock = stock;
    run.startPosition = start;
    for (int n = 0; n < labels; ++n) run.labels.push_back(StripLabel(n));
    return run;
}

struct Drawn {
    PageReport report;
    std::string pdf;
    test::PdfText text;
};

Drawn Draw(const PageRun& run) {
    Drawn drawn;
    drawn.pdf = DrawLabelPages(run, drawn.report);
    drawn.text = test::ReadPdfText(drawn.pdf);
    return drawn;
}

// A stock as its maker publishes it, in points: the page, the grid of labels.
struct Published {
    std::string name;
    std::function<std::optional<Stock>()> stock;
    double pageWidth, pageHeight;
    int nx, ny;
    double x0, y0, dx, dy;
    double width, height;
    double margin;  // what the writer keeps clear inside the edge

    int perPage() const { return nx * ny; }
    Box Label(int position) const {
        const int column = (position - 1) % nx, row = (position - 1) / nx;
        return {x0 + column * dx, y0 + row * dy, width, height};
    }
};

// gtest names a case by its stock.
void PrintTo(const Published& stock, std::ostream* out) { *out << stock.name; }

std::optional<Stock> BuiltIn(const char* name) {
    const Stock* stock = FindBuiltInStock(name);
    return stock ? std::optional<Stock>(*stock) : std::nullopt;
}

// A stock read from Debian's gLabels files (glabels-data), if installed.
std::optional<Stock> FromGlabels(const char* name) {
    const StockCatalogue catalogue({{}, {"/usr/share/libglabels-3.0/templates"}, ""});
    const StockCatalogue::Lookup found = catalogue.Find(name);
    if (!found.stock || found.stock->origin == "built in") return std::nullopt;
    return found.stock;
}

const Published kStocks[] = {
    // Avery L7160: A4, 21 labels of 63.5 x 38.1 mm, 3 across on a 66.04 mm pitch.
    {"Avery L7160", [] { return BuiltIn("Avery L7160"); }, Mm(210), Mm(297), 3, 7, Mm(7.21), Mm(15.15), Mm(66.04),
     Mm(38.1), Mm(63.5), Mm(38.1), Mm(2)},
    // Avery 5160: US Letter, 30 labels of 2 5/8 x 1 in, 3 across on a 2 3/4 in pitch.
    {"Avery 5160", [] { return BuiltIn("Avery 5160"); }, In(8.5), In(11), 3, 10, In(0.1875), In(0.5), In(2.75), In(1),
     In(2.625), In(1), Mm(2)},
    // Brother DK-11201: a roll of 29 x 90 mm labels, a page each, across its length.
    {"Brother DK-11201", [] { return BuiltIn("Brother DK-11201"); }, Mm(90), Mm(29), 1, 1, 0, 0, 0, 0, Mm(90), Mm(29),
     Mm(2)},
    // Avery 8161, gLabels' equiv of 5161: US Letter, 20 labels of 4 x 1 in, 2 across on a 4 3/16 in pitch.
    {"Avery 8161 (gLabels)", [] { return FromGlabels("Avery 8161"); }, In(8.5), In(11), 2, 10, In(0.15625), In(0.5),
     In(4.1875), In(1), In(4), In(1), In(0.0625)},
};

// True when `word` lies in `box` less `margin`.
bool Inside(const test::PdfWord& word, Box box, double margin) {
    return word.xMin >= box.x + margin - kTolerance && word.xMax <= box.x + box.width - margin + kTolerance &&
           word.yMin >= box.y + margin - kTolerance && word.yMax <= box.y + box.height - margin + kTolerance;
}

std::string Where(const test::PdfWord& word) {
    std::ostringstream text;
    text << "'" << word.text << "' on page " << word.page + 1 << " at (" << word.xMin << ", " << word.yMin << ")-("
         << word.xMax << ", " << word.yMax << ")";
    return text.str();
}

// The position on its page whose label holds the middle of `word`, or 0.
int PositionOf(const Published& stock, const test::PdfWord& word, double shiftX = 0, double shiftY = 0) {
    const double x = (word.xMin + word.xMax) / 2, y = (word.yMin + word.yMax) / 2;
    for (int position = 1; position <= stock.perPage(); ++position) {
        const Box box = stock.Label(position);
        if (x >= box.x + shiftX && x <= box.x + shiftX + box.width && y >= box.y + shiftY &&
            y <= box.y + shiftY + box.height)
            return position;
    }
    return 0;
}

class PublishedStock : public testing::TestWithParam<Published> {};

TEST_P(PublishedStock, EveryWordOfEveryLabelLiesInItsLabelLessTheMargin) {
    const Published& expected = GetParam();
    const std::optional<Stock> stock = expected.stock();
    if (!stock) GTEST_SKIP() << expected.name << " is not installed";
    // A sheet and two labels more, or three rolls.
    const int labels = expected.perPage() == 1 ? 3 : expected.perPage() + 2;
    const Drawn drawn = Draw(RunOf(*stock, labels));

    const int pages = (labels + expected.perPage() - 1) / expected.perPage();
    EXPECT_EQ(drawn.report.pages, pages);
    EXPECT_EQ(drawn.report.labelsUsed, labels);
    EXPECT_EQ(drawn.report.nextPosition, labels % expected.perPage() + 1);
    EXPECT_TRUE(drawn.report.cut.empty());
    ASSERT_EQ(drawn.text.pages.size(), static_cast<std::size_t>(pages));
    for (const test::PdfPageSize& page : drawn.text.pages) {
        EXPECT_NEAR(page.width, expected.pageWidth, 0.01);
        EXPECT_NEAR(page.height, expected.pageHeight, 0.01);
    }
    ASSERT_FALSE(drawn.text.words.empty());
    for (const test::PdfWord& word : drawn.text.words) {
        const int position = PositionOf(expected, word);
        ASSERT_NE(position, 0) << Where(word) << " is on no label";
        EXPECT_TRUE(Inside(word, expected.Label(position), expected.margin)) << Where(word) << ", label " << position;
    }
    // Each label in its place: the sheet in order, then the next page.
    for (int n = 0; n < labels; ++n) {
        const std::vector<test::PdfWord> call = drawn.text.Find(Callsign(n));
        ASSERT_EQ(call.size(), 1u) << Callsign(n);
        EXPECT_EQ(call[0].page, n / expected.perPage()) << Callsign(n);
        EXPECT_EQ(PositionOf(expected, call[0]), n % expected.perPage() + 1) << Callsign(n);
    }
    // The six lines of the strip's label, the empty sixth included, all there.
    EXPECT_EQ(drawn.text.Find("Confirming").size(), static_cast<std::size_t>(labels));
    EXPECT_EQ(drawn.text.Find("Q9ABC").size(), static_cast<std::size_t>(labels));
    EXPECT_EQ(drawn.text.Find("beam").size(), static_cast<std::size_t>(labels));
}

INSTANTIATE_TEST_SUITE_P(Stocks, PublishedStock, testing::ValuesIn(kStocks), [](const auto& info) {
    std::string name;
    for (const char c : info.param.name)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
});

TEST(PageLabels, TheStartPositionAndTheOffsetsMoveTheWordsByTheirAmount) {
    const Published& l7160 = kStocks[0];
    PageRun run = RunOf(*l7160.stock(), 2, 5);
    const Drawn plain = Draw(run);
    EXPECT_EQ(PositionOf(l7160, plain.text.Find(Callsign(0)).at(0)), 5);
    EXPECT_EQ(PositionOf(l7160, plain.text.Find(Callsign(1)).at(0)), 6);
    EXPECT_EQ(plain.report.nextPosition, 7);

    run.offsetXMm = 3.5;
    run.offsetYMm = -2;
    const Drawn moved = Draw(run);
    ASSERT_EQ(moved.text.words.size(), plain.text.words.size());
    for (std::size_t at = 0; at < plain.text.words.size(); ++at) {
        const test::PdfWord &before = plain.text.words[at], &after = moved.text.words[at];
        ASSERT_EQ(after.text, before.text);
        EXPECT_NEAR(after.xMin - before.xMin, Mm(3.5), 0.01) << Where(after);
        EXPECT_NEAR(after.xMax - before.xMax, Mm(3.5), 0.01) << Where(after);
        EXPECT_NEAR(after.yMin - before.yMin, Mm(-2), 0.01) << Where(after);
        EXPECT_NEAR(after.yMax - before.yMax, Mm(-2), 0.01) << Where(after);
    }

    // From the last label of a sheet, the run goes on at the top of the next.
    const Drawn last = Draw(RunOf(*l7160.stock(), 2, 21));
    EXPECT_EQ(last.report.pages, 2);
    EXPECT_EQ(last.report.nextPosition, 2);
    EXPECT_EQ(last.text.Find(Callsign(0)).at(0).page, 0);
    EXPECT_EQ(PositionOf(l7160, last.text.Find(Callsign(0)).at(0)), 21);
    EXPECT_EQ(last.text.Find(Callsign(1)).at(0).page, 1);
    EXPECT_EQ(PositionOf(l7160, last.text.Find(Callsign(1)).at(0)), 1);
    // A full sheet leaves the next run at the top of a new one.
    EXPECT_EQ(Draw(RunOf(*l7160.stock(), 21)).report.nextPosition, 1);
}

TEST(PageLabels, TheFontsAreEmbedded) {
    std::string pdf;
    PageReport report;
    pdf = DrawLabelPages(RunOf(*FindBuiltInStock("Avery L7160"), 3), report);
    std::istringstream lines(test::PdfFonts(pdf));
    std::string line;
    int fonts = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line.rfind("name", 0) == 0 || line[0] == '-') continue;
        std::vector<std::string> columns;
        std::istringstream words(line);
        for (std::string word; words >> word;) columns.push_back(word);
        ASSERT_GE(columns.size(), 7u) << line;
        EXPECT_NE(columns[0].find("DejaVuSans"), std::string::npos) << line;
        EXPECT_EQ(columns[columns.size() - 5], "yes") << "not embedded: " << line;
        EXPECT_EQ(columns[columns.size() - 4], "yes") << "not a subset: " << line;
        ++fonts;
    }
    EXPECT_GE(fonts, 2) << "the regular and the bold face";
    EXPECT_NE(test::PdfInfo(pdf).find("Title:           QSL labels"), std::string::npos);
}

// The height of a word's box, which grows with its size: DejaVu Sans's
// ascent and descent, 1.164 em.
constexpr double kDejaVuLineHeight = (1901.0 + 483.0) / 2048;
double HeightOf(const test::PdfWord& word) { return word.yMax - word.yMin; }

// The body lines of a run share one size, the largest that fits every label
// of it, as a printed sheet of cards has them: a longer line sets the whole
// run smaller, and one too long even at the smallest size is cut there.
TEST(PageLabels, OneBodySizeForTheRunTheLargestThatFitsEveryLabel) {
    const Published l7163{"Avery L7163",
                          [] { return BuiltIn("Avery L7163"); },
                          Mm(210),
                          Mm(297),
                          2,
                          7,
                          Mm(4.65),
                          Mm(15.15),
                          Mm(101.6),
                          Mm(38.1),
                          Mm(99.1),
                          Mm(38.1),
                          Mm(2)};
    // The height of the first body word of each label, by its position.
    const auto bodies = [&](const Drawn& drawn) {
        std::map<int, double> body;
        for (const test::PdfWord& word : drawn.text.Find("Confirming")) body[PositionOf(l7163, word)] = HeightOf(word);
        return body;
    };
    PageRun run = RunOf(*l7163.stock(), 0);
    run.labels = {StripLabel(0), StripLabel(1)};
    const double alone = bodies(Draw(run)).at(1);

    run.labels.push_back(StripLabel(2, "FT-991A HF/VHF/UHF all-mode transceiver at 100 W", "and a 3-element beam"));
    const Drawn longer = Draw(run);
    std::map<int, double> body = bodies(longer);
    ASSERT_EQ(body.size(), 3u);
    EXPECT_LT(body[3], alone * 0.9);
    for (const int position : {1, 2}) EXPECT_NEAR(body[position], body[3], 0.01) << position;
    EXPECT_TRUE(longer.report.cut.empty());

    run.labels.push_back(StripLabel(3, std::string(60, 'R'), std::string(60, 'A')));
    const Drawn cut = Draw(run);
    body = bodies(cut);
    ASSERT_EQ(body.size(), 4u);
    for (const auto& [position, height] : body)
        EXPECT_NEAR(height, kSmallestType * kDejaVuLineHeight, 0.05) << position;
    // The callsigns share their size too, twice the body's.
    for (int n = 1; n < 4; ++n)
        EXPECT_NEAR(HeightOf(cut.text.Find(Callsign(n)).at(0)), HeightOf(cut.text.Find(Callsign(0)).at(0)), 0.01);
    for (const test::PdfWord& word : cut.text.words) {
        const int position = PositionOf(l7163, word);
        ASSERT_NE(position, 0) << Where(word);
        EXPECT_TRUE(Inside(word, l7163.Label(position), l7163.margin)) << Where(word);
    }
    // The line is cut with an ellipsis (which the PDF's text maps back to
    // what it stands for), and that label alone is reported.
    EXPECT_EQ(cut.report.cut, std::vector<std::size_t>{3});
}

// On a 63.5 mm label the strip's line 2 is the longest: with the default
// phrases it takes a mode and a frequency somewhat longer than SSB on
// 14.205 before it is cut, and one longer still is cut, not set past the
// margin.
TEST(PageLabels, TheConfirmLineOnA63mmLabelTakesALongerModeAndFrequency) {
    const Published& l7160 = kStocks[0];
    struct Case {
        const char* mode;
        const char* frequency;
        bool cut;
    };
    for (const Case c :
         {Case{"SSB", "14.205", false}, Case{"RTTY", "144.300", false}, Case{"PSK31", "3.580", false},
          Case{"FT8", "50.313", false}, Case{"OLIVIA", "1296.200", false}, Case{"DIGITALVOICE", "10368.100", true}}) {
        PageRun run = RunOf(*l7160.stock(), 1);
        run.labels[0].lines[1].text =
            std::string("Confirming our two way ") + c.mode + " contact on " + c.frequency + " MHz. of";
        const Drawn drawn = Draw(run);
        EXPECT_EQ(drawn.report.cut.size(), c.cut ? 1u : 0u) << c.mode << " " << c.frequency;
        for (const test::PdfWord& word : drawn.text.words)
            EXPECT_TRUE(Inside(word, l7160.Label(1), l7160.margin)) << Where(word);
        EXPECT_EQ(drawn.text.Find(c.frequency).size(), c.cut ? 0u : 1u) << c.frequency;
    }
}

TEST(PageLabels, LinesThatHaveNoRoomAreLeftOutFromTheBottomAndReported) {
    const Published& l7160 = kStocks[0];
    PageRun run = RunOf(*l7160.stock(), 2);
    for (int line = 1; line <= 20; ++line) run.labels[1].lines.push_back({false, "extra" + std::to_string(line)});
    const Drawn drawn = Draw(run);
    EXPECT_EQ(drawn.report.cut, std::vector<std::size_t>{1});
    for (const test::PdfWord& word : drawn.text.words) {
        const int position = PositionOf(l7160, word);
        ASSERT_NE(position, 0) << Where(word);
        EXPECT_TRUE(Inside(word, l7160.Label(position), l7160.margin)) << Where(word);
    }
    EXPECT_EQ(drawn.text.Find(Callsign(1)).size(), 1u);
    EXPECT_EQ(drawn.text.Find("extra1").size(), 1u);
    EXPECT_EQ(drawn.text.Find("extra20").size(), 0u);
}

// A station's contacts as one label: its callsign, a table, the closing lines.
PageLabel Grouped(int contacts) {
    PageLabel label;
    label.lines = {{true, "* *  Q1XYZ  * *"}, {false, "Confirming our two way contacts:"}};
    label.table.columns = {"Date", "UTC", "MHz", "Mode", "RST"};
    for (int n = 0; n < contacts; ++n)
        label.table.rows.push_back(
            {"2026-12-" + std::to_string(10 + n), std::to_string(1400 + n), "14.205", "SSB", "59"});
    label.closing = {{false, "Rig - 100 W transceiver 3-element beam"},
                     {false, "Please QSL - Thanks and 73! de Tom, Q9ABC"}};
    return label;
}

TEST(PageLabels, AStationsContactsGoOnOneLabelAndThoseThatDoNotFitOnTheNext) {
    const Published& l7160 = kStocks[0];
    PageRun run = RunOf(*l7160.stock(), 0);
    run.labels = {Grouped(3)};
    const Drawn three = Draw(run);
    EXPECT_EQ(three.report.labelsUsed, 1);
    EXPECT_EQ(three.report.nextPosition, 2);
    EXPECT_TRUE(three.report.cut.empty());
    for (int n = 0; n < 3; ++n) {
        const std::vector<test::PdfWord> date = three.text.Find("2026-12-" + std::to_string(10 + n));
        ASSERT_EQ(date.size(), 1u);
        EXPECT_EQ(PositionOf(l7160, date[0]), 1);
    }
    for (const test::PdfWord& word : three.text.words)
        EXPECT_TRUE(Inside(word, l7160.Label(1), l7160.margin)) << Where(word);

    // Twelve contacts take more labels, each with the station's lines, the
    // rows in their order; a second station follows on the next label.
    run.labels = {Grouped(12), StripLabel(7)};
    const Drawn twelve = Draw(run);
    const int labels = twelve.report.labelsUsed - 1;
    EXPECT_GE(labels, 2);
    EXPECT_EQ(twelve.text.Find("Q1XYZ").size(), static_cast<std::size_t>(labels));
    EXPECT_EQ(twelve.text.Find("Q9ABC").size(), static_cast<std::size_t>(labels + 1));
    EXPECT_EQ(twelve.text.Find("Date").size(), static_cast<std::size_t>(labels));
    int previous = 1;
    for (int n = 0; n < 12; ++n) {
        const std::vector<test::PdfWord> date = twelve.text.Find("2026-12-" + std::to_string(10 + n));
        ASSERT_EQ(date.size(), 1u) << n;
        const int position = PositionOf(l7160, date[0]);
        EXPECT_GE(position, previous) << n;
        EXPECT_LE(position, labels);
        previous = position;
    }
    EXPECT_EQ(previous, labels);
    EXPECT_EQ(PositionOf(l7160, twelve.text.Find(Callsign(7)).at(0)), labels + 1);
    for (const test::PdfWord& word : twelve.text.words) {
        const int position = PositionOf(l7160, word);
        ASSERT_NE(position, 0) << Where(word);
        EXPECT_TRUE(Inside(word, l7160.Label(position), l7160.margin)) << Where(word);
    }
}

// A table's cells are the contacts' data: never cut, whatever their widths,
// the widest of each column set whole in it. A table that does not go across
// even at the smallest size is refused, naming the contact, before anything
// is drawn.
TEST(PageLabels, TheContactsDataIsNeverCutAndATableThatCannotGoAcrossIsRefused) {
    const Published& l7160 = kStocks[0];
    PageRun run = RunOf(*l7160.stock(), 0);
    const std::vector<std::string> frequencies = {"1.840", "3.573", "14.074", "144.174", "432.200", "10368.100"};
    const std::vector<std::string> modes = {"FT8", "CW", "SSB", "PSK31", "RTTY", "MFSK", "JT65"};
    const std::vector<std::string> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int n = 0; n < 200; ++n) {
        PageLabel label = Grouped(0);
        for (int row = 0; row <= n % 3; ++row)
            label.table.rows.push_back({std::to_string(10 + (n + row) % 18) + "-" + months[(n * 7 + row) % 12] + "-20" +
                                            std::to_string(10 + n % 17),
                                        std::to_string(1000 + (n * 37 + row * 11) % 1400),
                                        frequencies[(n + row) % frequencies.size()],
                                        modes[(n * 3 + row) % modes.size()], n % 2 == 0 ? "599" : "-10"});
        run.labels.push_back(std::move(label));
    }
    const Drawn drawn = Draw(run);
    EXPECT_TRUE(drawn.report.cut.empty());
    for (const PageLabel& label : run.labels)
        for (const std::vector<std::string>& row : label.table.rows)
            for (const std::string& cell : row) ASSERT_FALSE(drawn.text.Find(cell).empty()) << cell;

    run.labels = {Grouped(2)};
    run.labels[0].table.rows[1][3] = std::string(300, 'M');
    PageReport report;
    EXPECT_EQ(test::FailureOf([&] { DrawLabelPages(run, report); }),
              "the contact of 2026-12-11 1401 on label 1 of the run does not go across a label of Avery L7160 even "
              "at 5.5 pt; nothing is printed");
}

TEST(PageLabels, OnALabelTooLowForTheStationsLinesEveryContactStillHasARow) {
    // A roll of 70 x 8 mm labels: room for one line at the smallest size, a
    // row and not its column titles.
    const Published low{
        "Low", [] { return BuiltIn("Brother DK-11209"); }, Mm(70), Mm(8), 1, 1, 0, 0, 0, 0, Mm(70), Mm(10), Mm(2)};
    Stock stock = *low.stock();
    stock.pageWidth = stock.labelWidth = Mm(70);
    stock.pageHeight = stock.labelHeight = Mm(8);
    PageRun run = RunOf(stock, 0);
    run.labels = {Grouped(3)};
    const Drawn drawn = Draw(run);
    EXPECT_EQ(drawn.report.cut, std::vector<std::size_t>{0});
    EXPECT_EQ(drawn.report.labelsUsed, 3);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(drawn.text.Find("2026-12-" + std::to_string(10 + n)).size(), 1u) << n;
    EXPECT_TRUE(drawn.text.Find("Date").empty());
    for (const test::PdfWord& word : drawn.text.words)
        EXPECT_TRUE(Inside(word, low.Label(1), low.margin)) << Where(word);
}

TEST(PageLabels, ARunItCannotDrawIsAFailureAndNoLabelsAreNoPages) {
    const Stock& l7160 = *FindBuiltInStock("Avery L7160");
    PageReport report;
    EXPECT_EQ(test::FailureOf([&] { DrawLabelPages(RunOf(StripStock(), 1), report); }),
              "the strip is printed as printer bytes, not as pages");
    for (int start : {0, 22, -1})
        EXPECT_EQ(test::FailureOf([&] { DrawLabelPages(RunOf(l7160, 1, start), report); }),
                  "label " + std::to_string(start) + " is not on a page of Avery L7160 (1 to 21)");
    PageRun run = RunOf(l7160, 1);
    run.font = "No Such Font Family";
    EXPECT_EQ(test::FailureOf([&] { DrawLabelPages(run, report); }),
              "the font \"No Such Font Family\" is not installed");
    Stock tiny = l7160;
    tiny.labelHeight = Mm(5);
    EXPECT_EQ(test::FailureOf([&] { DrawLabelPages(RunOf(tiny, 1), report); }),
              "the labels of Avery L7160 are too small to print on");

    EXPECT_EQ(DrawLabelPages(RunOf(l7160, 0, 9), report), "");
    EXPECT_EQ(report.pages, 0);
    EXPECT_EQ(report.nextPosition, 9);
}

TEST(PageLabels, ARunMadeOneLabelAtATimeDrawsAsTheHeldOneAndARefusedRunWritesNothing) {
    const Stock& l7160 = *FindBuiltInStock("Avery L7160");
    // 30 labels over two sheets, the 7th a station's table: made by the
    // source as they are asked for, never held together.
    const auto make = [](std::size_t index, PageLabel& label) {
        label = index == 6 ? Grouped(4) : StripLabel(static_cast<int>(index));
    };
    std::vector<PageLabel> held;
    for (std::size_t index = 0; index < 30; ++index) make(index, held.emplace_back());
    PageRun run = RunOf(l7160, 0, 3);
    run.labels = held;
    PageReport heldReport;
    const test::PdfText heldText = test::ReadPdfText(DrawLabelPages(run, heldReport));

    std::string pdf;
    int pieces = 0;
    const PageReport report = DrawLabelPages(run, LabelSource{30, make}, [&](std::string_view bytes) {
        pdf.append(bytes);
        ++pieces;
        return true;
    });
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(report.pages, heldReport.pages);
    EXPECT_EQ(report.labelsUsed, heldReport.labelsUsed);
    EXPECT_EQ(report.nextPosition, heldReport.nextPosition);
    const test::PdfText text = test::ReadPdfText(pdf);
    ASSERT_EQ(text.words.size(), heldText.words.size());
    for (std::size_t at = 0; at < text.words.size(); ++at) {
        EXPECT_EQ(text.words[at].text, heldText.words[at].text);
        EXPECT_EQ(text.words[at].page, heldText.words[at].page);
        EXPECT_DOUBLE_EQ(text.words[at].xMin, heldText.words[at].xMin) << text.words[at].text;
        EXPECT_DOUBLE_EQ(text.words[at].yMax, heldText.words[at].yMax) << text.words[at].text;
    }

    // A table that cannot go across, the last label of a long run: refused
    // before the first byte.
    const auto wide = [&make](std::size_t index, PageLabel& label) {
        make(index, label);
        if (index == 29) {
            label = Grouped(2);
            label.table.rows[1][3] = std::string(300, 'M');
        }
    };
    std::string written;
    EXPECT_EQ(test::FailureOf([&] {
                  DrawLabelPages(run, LabelSource{30, wide}, [&](std::string_view bytes) {
                      written.append(bytes);
                      return true;
                  });
              }),
              "the contact of 2026-12-11 1401 on label 30 of the run does not go across a label of Avery L7160 even "
              "at 5.5 pt; nothing is printed");
    EXPECT_EQ(written, "");

    // A sink that takes no more (a full disk) stops the drawing there: a
    // failure, never a run reported whole.
    std::size_t taken = 0;
    EXPECT_EQ(test::FailureOf([&] {
                  DrawLabelPages(run, LabelSource{30, make}, [&](std::string_view bytes) {
                      taken += bytes.size();
                      return taken < 2000;
                  });
              }),
              "the PDF could not be written");
}

// The words of `text` inside the stock's labels, moved by the offsets.
std::vector<test::PdfWord> InLabels(const test::PdfText& text, const Published& stock, double x, double y) {
    std::vector<test::PdfWord> inside;
    for (const test::PdfWord& word : text.words)
        if (PositionOf(stock, word, x, y) != 0) inside.push_back(word);
    return inside;
}

TEST(OutlinePage, EveryLabelsNumberInItsOutlineAtTheOffsets) {
    for (const Published& expected : {kStocks[0], kStocks[2]}) {
        OutlineRun run;
        run.stock = *expected.stock();
        run.offsetXMm = 1;
        run.offsetYMm = -1.5;
        const test::PdfText text = test::ReadPdfText(DrawOutlinePage(run));
        ASSERT_EQ(text.pages.size(), 1u);
        const std::vector<test::PdfWord> numbers = InLabels(text, expected, Mm(1), Mm(-1.5));
        for (int position = 1; position <= expected.perPage(); ++position) {
            std::vector<test::PdfWord> number;
            for (const test::PdfWord& word : numbers)
                if (word.text == std::to_string(position) && PositionOf(expected, word, Mm(1), Mm(-1.5)) == position)
                    number.push_back(word);
            ASSERT_EQ(number.size(), 1u) << position;
            Box box = expected.Label(position);
            box.x += Mm(1);
            box.y += Mm(-1.5);
            EXPECT_TRUE(Inside(number[0], box, expected.margin)) << Where(number[0]);
        }
    }
}

// A millimetre ruler along the top and left edges, moved by the offsets as
// everything is, numbered each centimetre; and under it the stock and the
// offset in force.
TEST(OutlinePage, RulersAlongTwoEdgesAndTheStockAndOffsetInForce) {
    const Published& l7160 = kStocks[0];
    OutlineRun run;
    run.stock = *l7160.stock();
    run.offsetXMm = 1;
    run.offsetYMm = -1.5;
    const test::PdfText text = test::ReadPdfText(DrawOutlinePage(run));
    const auto centre = [](const test::PdfWord& word) {
        return std::pair{(word.xMin + word.xMax) / 2, (word.yMin + word.yMax) / 2};
    };
    constexpr double kHalfMm = Mm(0.5);
    // Along the top: 10 to 200 mm, each number centred on its tick.
    for (int mm = 10; mm <= 200; mm += 10) {
        std::vector<test::PdfWord> top;
        for (const test::PdfWord& word : text.Find(std::to_string(mm)))
            if (word.yMax < Mm(6)) top.push_back(word);
        ASSERT_EQ(top.size(), 1u) << mm;
        EXPECT_NEAR(centre(top[0]).first, Mm(mm + 1), kHalfMm) << mm;
    }
    // Down the left: 10 to 290 mm, each number beside its tick.
    for (int mm = 10; mm <= 290; mm += 10) {
        std::vector<test::PdfWord> left;
        for (const test::PdfWord& word : text.Find(std::to_string(mm)))
            if (word.xMin < Mm(6) && word.yMin > Mm(5)) left.push_back(word);
        ASSERT_EQ(left.size(), 1u) << mm;
        EXPECT_NEAR(centre(left[0]).second, Mm(mm - 1.5), kHalfMm) << mm;
    }
    for (const test::PdfWord& word : text.Find("210")) EXPECT_GT(word.yMax, Mm(6));  // the page ends at 210 mm
    std::string caption;
    for (const test::PdfWord& word : text.words)
        if (word.yMin > Mm(4) && word.yMax < Mm(10) && word.xMin > Mm(40))
            caption += (caption.empty() ? "" : " ") + word.text;
    EXPECT_EQ(caption, "Avery L7160, offset 1, -1.5 mm");
}

}  // namespace
}  // namespace qsl::sheets
