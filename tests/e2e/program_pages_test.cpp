// SPDX-License-Identifier: GPL-3.0-or-later
// qslprint with a page stock through a real terminal: each label run is one
// PDF, written into LPT1 (a plain file here), that starts at the next free
// label of the sheet; the screens and keys are those of the strip.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/station_fixture.h"
#include "support/pdf_text.h"
#include "support/run_command.h"
#include "support/sheet_grid.h"
#include "text/color.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;

// The first draw loads the fonts: generous for a loaded or sanitized machine.
constexpr std::chrono::milliseconds kPageRunTimeout = 30s;

using test::kAveryL7160;
constexpr double kPoint = test::SheetGrid::kPointsPerMm;

class PagesTest : public StationFixture {
protected:
    void SetUp() override { dir.Write("qslprint.conf", "# a laser printer\nstock = Avery L7160\n"); }

    // A batch of `calls` on 20-XII-26, printed with P at the next callsign prompt.
    static void PrintBatch(PtyProgram& run, const std::vector<std::string>& calls) {
        ASSERT_NO_FATAL_FAILURE(StartBatch(run, "20-XII-26", "14.074", "FT8"));
        std::string keys;
        for (const std::string& call : calls) keys += ContactKeys(call, "1830", "-10");
        run.Send(keys + "P\r");
        ASSERT_TRUE(WaitForMenu(run, kPageRunTimeout)) << Dump(run);
    }

    // The position of the heading of each call on the one page of `pdf`.
    static std::vector<int> PositionsOf(const std::string& pdf, const std::vector<std::string>& calls) {
        const test::PdfText text = test::ReadPdfText(pdf);
        std::vector<int> positions;
        for (const std::string& call : calls) {
            const std::vector<test::PdfWord> found = text.Find(call);
            positions.push_back(found.size() == 1 ? kAveryL7160.PositionOf(found[0]) : -static_cast<int>(found.size()));
        }
        return positions;
    }

    int Records(const std::string& name) const {
        if (!dir.Exists(name)) return 0;
        const std::string text = dir.Read(name);
        int count = 0;
        for (std::size_t at = text.find("<EOR>"); at != std::string::npos; at = text.find("<EOR>", at + 1)) ++count;
        return count;
    }
};

TEST_F(PagesTest, EachRunIsOnePdfFromTheNextFreeLabel) {
    PtyProgram& run = StartAtMenu();
    const std::vector<std::string> first = {"Q1AAA", "Q1AAB", "Q1AAC"};
    ASSERT_NO_FATAL_FAILURE(PrintBatch(run, first));
    const std::string firstPdf = Printed();
    ASSERT_TRUE(firstPdf.starts_with("%PDF-")) << firstPdf.substr(0, 40);
    EXPECT_EQ(test::PdfPages(firstPdf), 1);
    EXPECT_EQ(PositionsOf(firstPdf, first), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(test::ReadPdfText(firstPdf).Find("Confirming").size(), 3u);
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "4 Avery L7160\n");
    EXPECT_EQ(Records("PRINTED.ADI"), 3);

    // The next run is a PDF of its own in place of the first, from label 4.
    const std::vector<std::string> second = {"Q1AAD", "Q1AAE", "Q1AAF"};
    ASSERT_NO_FATAL_FAILURE(PrintBatch(run, second));
    const std::string secondPdf = Printed();
    ASSERT_TRUE(secondPdf.starts_with("%PDF-"));
    EXPECT_EQ(test::PdfPages(secondPdf), 1);
    EXPECT_EQ(PositionsOf(secondPdf, second), (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(test::ReadPdfText(secondPdf).Find("Q1AAA").empty());
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "7 Avery L7160\n");
    EXPECT_EQ(Records("PRINTED.ADI"), 6);
    EXPECT_EQ(Records("PENDING.ADI"), 0);

    // A new sheet in the printer: the next run starts at its first label.
    const test::CommandResult set = test::RunCommand({QSLPRINT_BINARY, "--next-label", "1"}, dir.path().string());
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out + set.err, "");
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "1 Avery L7160\n");
    ASSERT_NO_FATAL_FAILURE(PrintBatch(run, {"Q1AAG"}));
    EXPECT_EQ(PositionsOf(Printed(), {"Q1AAG"}), (std::vector<int>{1}));
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "2 Avery L7160\n");
}

// The last labels of a sheet, and the rest on a second page: the next free
// label wraps to the first of the next sheet.
TEST_F(PagesTest, ARunPastTheSheetsEndGoesOnOverAndWraps) {
    dir.Write("NEXTLABEL.DTA", "20 Avery L7160\n");
    PtyProgram& run = StartAtMenu();
    const std::vector<std::string> calls = {"Q1AAA", "Q1AAB", "Q1AAC"};
    ASSERT_NO_FATAL_FAILURE(PrintBatch(run, calls));
    const test::PdfText text = test::ReadPdfText(Printed());
    ASSERT_EQ(text.pages.size(), 2u);
    EXPECT_EQ(PositionsOf(Printed(), calls), (std::vector<int>{20, 21, 1}));
    EXPECT_EQ(text.Find("Q1AAC").at(0).page, 1);
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "2 Avery L7160\n");
}

TEST_F(PagesTest, TheAlignmentTestPrintsTheOutlinePageAtTheOffsets) {
    dir.Write("qslprint.conf", "stock = Avery L7160\noffset = 2, -1\n");
    PtyProgram& run = StartAtMenu();
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment (Y/[N]) ? ")) << Dump(run);
    run.Send("y\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 25, "Run Alignment Again (Y/[N]) ? ", kPageRunTimeout)) << Dump(run);
    const std::string outline = Printed();
    EXPECT_EQ(test::PdfPages(outline), 1);
    const test::PdfText text = test::ReadPdfText(outline);
    EXPECT_EQ(text.Find("21").size(), 1u);
    // Label 1's number stands in the middle of label 1, moved by the offsets.
    const test::PdfWord one = text.Find("1").at(0);
    const test::SheetGrid::Rect label = kAveryL7160.Label(1);
    EXPECT_NEAR((one.xMin + one.xMax) / 2, label.x + label.width / 2 + 2 * kPoint, 1.0);
    EXPECT_NEAR((one.yMin + one.yMax) / 2, label.y + label.height / 2 - 1 * kPoint, 1.5);

    // The offset changed meanwhile is in force at the next page.
    dir.Write("qslprint.conf", "stock = Avery L7160\n");
    run.Send("Y\r");
    ASSERT_TRUE(run.WaitUntil([&] { return Printed() != outline; }, kPageRunTimeout));
    ASSERT_TRUE(run.WaitForTextAt(8, 25, "Run Alignment Again (Y/[N]) ? ")) << Dump(run);
    const test::PdfWord again = test::ReadPdfText(Printed()).Find("1").at(0);
    EXPECT_NEAR((again.xMin + again.xMax) / 2, label.x + label.width / 2, 1.0);
    run.Send("N\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    // No label was used.
    EXPECT_FALSE(dir.Exists("NEXTLABEL.DTA"));
}

// Settings the program cannot take stop the run with their line on the
// bottom row: nothing prints, nothing falls back to the strip, and the
// contacts stay pending for the next run.
TEST_F(PagesTest, SettingsItCannotTakeAreNamedAtThePrintNeverPrintedOnTheStrip) {
    PtyProgram& run = StartAtMenu();
    struct Case {
        const char* settings;
        const char* message;
    };
    const std::vector<Case> cases = {
        Case{"stock = Avery L9999\n", "qslprint.conf:1: unknown stock \"Avery L9999\""},
        Case{"stock = Avery L7160\ncolour = red\n", "qslprint.conf:2: unknown key \"colour\""},
        Case{"stock = Avery L7160\nfont = No Such Face\n",
             "qslprint.conf:2: the font \"No Such Face\" is not installed"},
        Case{"stock = Avery L7160\noffset = 0,50\n", "qslprint.conf:2: offset 0, 50 mm puts label 19 off the page..."},
        // A name longer than the row is shortened to it: the screen neither wraps nor scrolls.
        Case{"stock = Avery L7160 with a name that goes on far past the end of the bottom row\n",
             "qslprint.conf:1: unknown stock \"Avery L7160 with a name that..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        dir.Write("qslprint.conf", c.settings);
        ASSERT_NO_FATAL_FAILURE(StartBatch(run, "20-XII-26", "14.074", "FT8"));
        run.Send(ContactKeys("Q1XYZ", "1830", "-10") + "P\r");
        const std::string shown = std::string(c.message) + " - press any key";
        ASSERT_TRUE(run.WaitForTextAt(25, 1, shown, kPageRunTimeout)) << Dump(run);
        EXPECT_EQ(run.screen().Background(25, 1), kRed);
        run.Send("x");
        ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
        EXPECT_EQ(Printed(), "");
    }
    EXPECT_EQ(Records("PRINTED.ADI"), 0);
    EXPECT_EQ(Records("PENDING.ADI"), static_cast<int>(cases.size()));
    EXPECT_FALSE(dir.Exists("NEXTLABEL.DTA"));
}

TEST_F(PagesTest, NextLabelSetsThePositionOrSaysWhyNot) {
    struct Case {
        const char* settings;
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const std::vector<Case> cases = {
        {"stock = Avery L7160\n", {"--next-label", "21"}, 0, ""},
        {"stock = Avery L7160\n",
         {"--next-label", "22"},
         1,
         "qslprint: --next-label 22: a sheet of Avery L7160 has 21 labels\n"},
        {"stock = Avery L7160\n",
         {"--next-label", "0"},
         2,
         "qslprint: --next-label N: N is the number of a label on the sheet, 1 for its first\n"},
        {"stock = Avery L7160\n",
         {"--next-label", "7x"},
         2,
         "qslprint: --next-label N: N is the number of a label on the sheet, 1 for its first\n"},
        {"stock = Avery L7160\n", {"--next-label"}, 2, "usage: qslprint [--help | --version | --next-label N]\n"},
        {"",
         {"--next-label", "3"},
         1,
         "qslprint: --next-label: the station prints on the strip (qslprint.conf names no sheet)\n"},
        {"stock = Avery L9999\n",
         {"--next-label", "3"},
         1,
         "qslprint: qslprint.conf:1: unknown stock \"Avery L9999\"\n"},
        {"stock = Brother DK-11201\n",
         {"--next-label", "1"},
         1,
         "qslprint: --next-label: Brother DK-11201 is a roll, where each label is a page of its own: there is no "
         "next label to set\n"},
    };
    for (const Case& c : cases) {
        dir.Write("qslprint.conf", c.settings);
        std::vector<std::string> argv = {QSLPRINT_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::CommandResult result = test::RunCommand(argv, dir.path().string());
        EXPECT_EQ(result.status, c.status) << c.args.back();
        EXPECT_EQ(result.err, c.err) << c.args.back();
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "21 Avery L7160\n");
}

}  // namespace
}  // namespace qsl::e2e
