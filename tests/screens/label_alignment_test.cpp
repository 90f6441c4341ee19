// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/label_alignment.h"

#include <string>

#include <gtest/gtest.h>

#include "support/scripted_io.h"
#include "text/color.h"

namespace qsl {
namespace {

// Checks the label alignment screen by typing scripted answers into a text console and reading
// back what it shows. Run queues the answers before the screen starts, counts the print callbacks
// in printed and expects the key queue to end empty. The helpers then compare text on the console,
// which lasts from one Run to the next within a test.
class LabelAlignmentRun : public testing::Test {
protected:
    // Types `answers` (one per question, each ended by Enter) and runs the test.
    void Run(std::initializer_list<const char*> answers) {
        for (const char* answer : answers) io.Type(answer).Type("\r");
        LabelAlignment(console, [this] { ++printed; });
        EXPECT_TRUE(io.keys.empty()) << "the test asked fewer questions than answered";
    }
    std::string Row(int row) const { return console.screen().RowText(row); }
    // The text at (row, column) as long as `expected`, to compare with it.
    std::string TextAt(int row, int column, const std::string& expected) const {
        // Columns count from 1 and string positions from 0, so column 24 reads from position 23.
        return Row(row).substr(static_cast<std::size_t>(column - 1), expected.size());
    }

    void ExpectTextAt(int row, int column, const std::string& expected) const {
        EXPECT_EQ(TextAt(row, column, expected), expected) << "row " << row << ", column " << column;
    }

    test::ScriptedIo io;
    TextConsole console{io};
    int printed = 0;  // the tests printed
};

TEST_F(LabelAlignmentRun, AnswersOtherThanYesPrintNothing) {
    for (const char* answer : {"N", "n", "Yes", "yes", ""}) {
        printed = 0;
        Run({answer});
        EXPECT_EQ(printed, 0) << "answer '" << answer << "'";
        ExpectTextAt(8, 24, std::string("Proceed with alignment (Y/[N]) ? ") + answer);
    }
}

TEST_F(LabelAlignmentRun, ScreenShowsTheTitleTheNoticeAndTheQuestionInYellow) {
    console.screen().At(20, 5).ch = '#';  // the screen starts cleared
    Run({"n"});
    EXPECT_EQ(Row(4), std::string(31, ' ') + "Label Alignment" + std::string(34, ' '));
    ExpectTextAt(6, 12, "Please load your labels now if you have not done so yet.");
    EXPECT_EQ(Row(6).substr(0, 11), std::string(11, ' '));
    ExpectTextAt(8, 24, "Proceed with alignment (Y/[N]) ? n");
    EXPECT_EQ(Row(8).substr(0, 23), std::string(23, ' '));
    EXPECT_EQ(console.screen().At(20, 5).ch, ' ');
    EXPECT_EQ(console.screen().At(4, 32).attr, Attribute(kYellow, kBlack));
    // The question's 33 characters start at column 24, so column 57 holds the typed n: the echo is
    // yellow too.
    EXPECT_EQ(console.screen().At(8, 57).attr, Attribute(kYellow, kBlack));
}

TEST_F(LabelAlignmentRun, YesPrintsTheGridAndAsksAgainOnAWipedRow) {
    Run({"y", "N"});
    EXPECT_EQ(printed, 1);
    // The first question and its answer fill columns 24 to 57, the second 25 to 55. Comparing all
    // 80 columns shows up anything left behind at 24, 56 or 57.
    EXPECT_EQ(Row(8), std::string(24, ' ') + "Run Alignment Again (Y/[N]) ? N" + std::string(25, ' '));
    ExpectTextAt(4, 32, "Label Alignment");
}

TEST_F(LabelAlignmentRun, RepeatedYesPrintsTheGridEachTime) {
    Run({"Y", "Y", "y", "Y", "no"});
    EXPECT_EQ(printed, 4);
}

}  // namespace
}  // namespace qsl
