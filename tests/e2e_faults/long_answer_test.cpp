// SPDX-License-Identifier: GPL-3.0-or-later
// The longest answer the line editor holds, 255 characters and a 256th that
// it refuses with a bell, typed at every prompt of the program. The answers
// wrap and scroll the screen; the program must go on answering.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e_faults/fault_checks.h"

namespace qsl::faults {
namespace {

using pty::PtyProgram;

// A station with a printer: the file "LPT1" takes what is printed.
class LongAnswers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WaitForMenuPrompt(run)); }

    // Types 256 of `filler` (one character, in UTF-8) and Enter: the 256th
    // must be refused with the one bell of this prompt.
    void LongAnswer(std::string_view filler) {
        std::string typed;
        for (int i = 0; i < 256; ++i) typed += filler;
        run.Send(typed);
        ++bells;
        ASSERT_TRUE(run.WaitUntil([&] { return run.screen().bells() >= bells; })) << "no bell at answer " << bells;
        run.Send("\r");
    }

    void ExpectEveryPromptBelledOnceAndLeave() {
        EXPECT_EQ(run.screen().bells(), bells);
        EXPECT_EQ(pty::FindStrayControl(run.output()), "");
        const std::optional<pty::ExitStatus> status = LeaveNormally(run);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
    }

    ProgramStation station{kProfile};
    PtyProgram run{station.Options()};
    int bells = 0;
};

TEST_F(LongAnswers, AtTheMenuAndTheAlignmentQuestions) {
    LongAnswer("0");  // a number, 0: no choice, asked again
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment (Y/[N]) ? "));
    LongAnswer("y");
    ASSERT_TRUE(WaitForMenuPrompt(run));
    run.Send("3\rY\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 25, "Run Alignment Again (Y/[N]) ? "));
    LongAnswer("n");
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_NE(station.dir.Read("LPT1").find(std::string(35, 'X')), std::string::npos);
    ExpectEveryPromptBelledOnceAndLeave();
}

TEST_F(LongAnswers, AtTheBatchHeaderAndContactPrompts) {
    run.Send("1\r");
    ASSERT_TRUE(run.WaitForTextAt(17, 11, "Please Enter The Date"));
    LongAnswer("1");
    LongAnswer("7");
    LongAnswer("\xe2\x96\x93");  // the dark shade, byte 178
    LongAnswer("K");             // callsign
    LongAnswer("\x1a");          // time: Ctrl+Z is taken as a character
    LongAnswer("\x01");          // report: so is Ctrl+A
    run.Send("PY");
    run.Send("P\r");
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_NE(station.dir.Read("LPT1"), "");
    ExpectEveryPromptBelledOnceAndLeave();
}

TEST_F(LongAnswers, AtTheBatchFullPrompt) {
    run.Send("1\r3-III-89\r14.070\rCW\r");
    std::string contacts;
    for (int i = 0; i < 50; ++i) contacts += "DL1X\r1200\r599\rPY";
    run.Send(contacts);
    ASSERT_TRUE(run.WaitForTextAt(20, 33, "CONTINUE Y/N ?", 20s));
    LongAnswer("N");  // not "N" alone: the labels are printed
    ASSERT_TRUE(WaitForMenuPrompt(run, 20s));
    EXPECT_NE(station.dir.Read("LPT1"), "");
    ExpectEveryPromptBelledOnceAndLeave();
}

TEST_F(LongAnswers, AtTheProfilePromptsAndSavedWhole) {
    run.Send("2\r");
    ASSERT_TRUE(WaitForEditor(run));
    LongAnswer("x");  // no command: asked again
    run.Send("C\r");
    LongAnswer("c");
    run.Send("N\r");
    LongAnswer("\x01");
    run.Send("R\r");
    LongAnswer("r");
    run.Send("A\r");
    LongAnswer("\xe2\x96\x93");
    run.Send("G\r");
    ASSERT_TRUE(WaitForMenuPrompt(run));
    EXPECT_EQ(station.Profile(), ProfileLine(std::string(255, '\x01'), std::string(255, 'c'), std::string(255, 'r'),
                                             std::string(255, '\xB2')));
    ExpectEveryPromptBelledOnceAndLeave();
}

}  // namespace
}  // namespace qsl::faults
