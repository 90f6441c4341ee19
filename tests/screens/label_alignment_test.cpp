// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/label_alignment.h"

#include <string>

#include <gtest/gtest.h>

#include "support/recording_device.h"
#include "support/scripted_io.h"
#include "text/color.h"

namespace qsl {
namespace {

// Five rows of 35 "X" and an empty line, as printed from column 0.
std::string Grid() {
    std::string grid;
    for (int row = 0; row < 5; ++row) grid += std::string(35, 'X') + "\r\n";
    return grid + "\r\n";
}

class LabelAlignmentRun : public testing::Test {
protected:
    // Types `answers` (one per question, each ended by Enter) and runs the test.
    void Run(std::initializer_list<const char*> answers) {
        for (const char* answer : answers) io.Type(answer).Type("\r");
        LabelAlignment(console, port);
        EXPECT_TRUE(io.keys.empty()) << "the test asked fewer questions than answered";
    }
    std::string Row(int row) const { return console.screen().RowText(row); }
    // The text at (row, column) as long as `expected`, to compare with it.
    std::string TextAt(int row, int column, const std::string& expected) const {
        return Row(row).substr(static_cast<std::size_t>(column - 1), expected.size());
    }

    void ExpectTextAt(int row, int column, const std::string& expected) const {
        EXPECT_EQ(TextAt(row, column, expected), expected) << "row " << row << ", column " << column;
    }

    test::ScriptedIo io;
    TextConsole console{io};
    test::RecordingDevice device;
    PrinterPort port{device};
};

TEST_F(LabelAlignmentRun, AnswersOtherThanYesPrintNothing) {
    for (const char* answer : {"N", "n", "Yes", "yes", ""}) {
        device.bytes.clear();
        Run({answer});
        EXPECT_EQ(device.bytes, "") << "answer '" << answer << "'";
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
    EXPECT_EQ(console.screen().At(8, 57).attr, Attribute(kYellow, kBlack));
}

TEST_F(LabelAlignmentRun, YesPrintsTheGridAndAsksAgainOnAWipedRow) {
    Run({"y", "N"});
    EXPECT_EQ(device.bytes, Grid());
    EXPECT_EQ(Grid().size(), 187u);
    EXPECT_EQ(Row(8), std::string(24, ' ') + "Run Alignment Again (Y/[N]) ? N" + std::string(25, ' '));
    ExpectTextAt(4, 32, "Label Alignment");
}

TEST_F(LabelAlignmentRun, RepeatedYesPrintsTheGridEachTime) {
    Run({"Y", "Y", "y", "Y", "no"});
    EXPECT_EQ(device.bytes, Grid() + Grid() + Grid() + Grid());
    EXPECT_EQ(port.printColumn(), 0);
}

TEST_F(LabelAlignmentRun, EachXIsAnItemOfItsOwn) {
    // From column 50 a 35-byte item would start a new line; single "X" items
    // fill the line to column 80 and go on on the next.
    port.PrintText(std::string(50, '-'));
    device.bytes.clear();
    Run({"y", "n"});
    EXPECT_EQ(device.bytes.substr(0, 39), std::string(30, 'X') + "\r\n" + std::string(5, 'X') + "\r\n");
    EXPECT_EQ(device.bytes.substr(39), Grid().substr(37));
}

}  // namespace
}  // namespace qsl
