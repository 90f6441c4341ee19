// SPDX-License-Identifier: GPL-3.0-or-later
// The station profile through a real terminal: the first-run setup when
// INFO.DTA is missing or damaged, and the profile editor's screen and saves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "e2e/station_fixture.h"
#include "picture_names.h"
#include "text/color.h"

namespace qsl::e2e {
namespace {

// A whole row as it reads with `text` from `column` on and blanks elsewhere.
std::string RowWith(int column, std::string_view text) {
    // Columns count from 1, so text at column 23 has 22 blanks before it; a 24-character prompt
    // there is followed by 34. The text must end by column 80: past that the subtraction wraps to
    // a huge length and the string constructor throws.
    std::string row = std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text);
    return row + std::string(80 - row.size(), ' ');
}

// A blank shows no foreground, so only its background is checked.
void ExpectColour(const EmulatedScreen& screen, int row, int column, int length, int foreground) {
    // Covers columns from column to column + length - 1; the trace names the cell that differs.
    for (int c = column; c < column + length; ++c) {
        SCOPED_TRACE(::testing::Message() << "cell " << row << "," << c);
        if (screen.Char(row, c) != U' ') {
            EXPECT_EQ(screen.Foreground(row, c), foreground);
        }
        EXPECT_EQ(screen.Background(row, c), kBlack);
    }
}

using ProfileTest = StationFixture;

TEST_F(ProfileTest, FirstStartAsksTheFourValuesSavesThemAndAsksNoMoreNextTime) {
    PtyProgram& run = Start();
    struct Question {
        int promptColumn;
        std::string_view prompt;
        std::string_view answer;
        int row, column;  // where the answer is shown afterwards
    };
    // The order is that of the prompts, call before first name, while the saved line puts the name
    // first.
    const Question questions[] = {{23, "PLEASE ENTER YOUR CALL: ", "Q9ABC", 7, 29},
                                  {19, "PLEASE ENTER YOUR FIRST NAME: ", "Tom", 7, 54},
                                  {17, "PLEASE ENTER YOUR RIG INFO: ", "100 W transceiver", 9, 33},
                                  {11, "PLEASE ENTER YOUR ANTENNA INFO: ", "3-element beam", 11, 32}};
    const Question* previous = nullptr;
    for (const Question& q : questions) {
        SCOPED_TRACE(std::string(q.prompt));
        // Comparing the whole row also catches leftovers. An echoed Q9ABC would stand in columns
        // 47 to 51, but the next prompt covers only columns 19 to 48, so ABC would remain unless
        // the row is cleared.
        ASSERT_TRUE(run.WaitUntil([&] { return run.screen().RowText(21) == RowWith(q.promptColumn, q.prompt); }))
            << Dump(run);
        EXPECT_TRUE(run.screen().Find("STATION PROFILE"));
        ExpectColour(run.screen(), 21, q.promptColumn, static_cast<int>(q.prompt.size()), 14);
        // An answer is checked once the next prompt is up, when it must already be drawn. The last
        // answer has no prompt after it and is first checked in the editor below.
        if (previous != nullptr) {
            EXPECT_TRUE(run.screen().TextAt(previous->row, previous->column, previous->answer));
            ExpectColour(run.screen(), previous->row, previous->column, static_cast<int>(previous->answer.size()), 11);
        }
        run.Send(std::string(q.answer) + "\r");
        previous = &q;
    }
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    EXPECT_EQ(dir.Read("INFO.DTA"), kTomProfileLine);

    // The editor shows the values just typed, where the setup put them.
    run.Send("2\r");
    ASSERT_TRUE(run.WaitForTextAt(21, 30, "ENTER YOUR SELECTION: ")) << Dump(run);
    for (const Question& q : questions) {
        EXPECT_TRUE(run.screen().TextAt(q.row, q.column, q.answer)) << q.answer;
        ExpectColour(run.screen(), q.row, q.column, static_cast<int>(q.answer.size()), 11);
    }
    run.Send("G\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);

    PtyProgram& again = Start();
    ASSERT_TRUE(WaitForMenu(again)) << Dump(again);
    // Searches all the bytes of the second run, not just its final screen, so a prompt that was
    // shown and overwritten would be found too.
    EXPECT_EQ(again.output().find("PLEASE ENTER"), std::string::npos);
}

// The setup also wipes the picture's rows 16, 17 and 19 (the editor's help).
TEST_F(ProfileTest, DamagedProfileRunsTheSetupAndIsWrittenWhole) {
    const std::string tenFields = "\"Tom\",\"Q9ABC\",\"rig\",\"ant\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"\r\n";
    // All eleven fields are there in bytes, but 0x1A is the DOS end-of-file mark: only the six
    // before it count. The case above is simply one field short, and the first is an empty file.
    const std::string cutShort = "\"Tom\",\"Q9ABC\",\"rig\",\"ant\",\"a\",\"b\"\x1a,\"c\",\"d\",\"e\",\"f\",\"g\"\r\n";
    for (const std::string& damaged : {std::string(), tenFields, cutShort}) {
        SCOPED_TRACE(::testing::PrintToString(damaged));
        dir.Write("INFO.DTA", damaged);
        PtyProgram& run = Start();
        ASSERT_TRUE(run.WaitForTextAt(21, 23, "PLEASE ENTER YOUR CALL: ")) << Dump(run);
        for (int row : {16, 17, 19}) EXPECT_EQ(run.screen().RowText(row).substr(0, 79), std::string(79, ' '));
        // Nothing readable in the damaged file may be carried over as a value.
        EXPECT_FALSE(run.screen().Find("Q9ABC"));
        // Four empty answers, one for each question: they are accepted and saved as empty values.
        run.Send("\r\r\r\r");
        ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
        EXPECT_EQ(dir.Read("INFO.DTA"), ProfileLine("", "", "", ""));
    }
}

TEST_F(ProfileTest, NoProfileAndNoProfilePictureStopsWithFileNotFound) {
    // The setup needs this picture for its screen, and with no INFO.DTA the setup cannot be passed
    // over.
    dir.Remove(pictures::kProfile);
    PtyProgram& run = Start();
    ASSERT_TRUE(run.WaitForText("Hit any key to return to system")) << Dump(run);
    EXPECT_TRUE(run.screen().Find("File not found in line ")) << Dump(run);
    const std::optional<ExitStatus> status = run.PressUntilExit("x");
    ASSERT_TRUE(status);
    // The program ends with code 0 even after this error, so only the screen tells of it.
    EXPECT_EQ(status->code, 0);
    EXPECT_FALSE(dir.Exists("INFO.DTA"));
}

// The shade block has a fixed width: a shorter new value leaves part of it,
// and an old value longer than the block keeps its tail.
TEST_F(ProfileTest, EditorShadeBlockLeftoversAndTheSave) {
    PtyProgram& run = StartAtMenu(ProfileLine("Tom", "DL1ABCDE", "100 W transceiver", "3-element beam"));
    run.Send("2\r");
    ASSERT_TRUE(run.WaitForTextAt(21, 30, "ENTER YOUR SELECTION: ")) << Dump(run);
    EXPECT_TRUE(run.screen().TextAt(7, 29, "DL1ABCDE"));

    run.Send("C\r");
    ASSERT_TRUE(run.WaitForTextAt(21, 23, "PLEASE ENTER YOUR CALL: ")) << Dump(run);
    run.Send("Q9\r");
    // Offset 28 is column 29. The block is six cells wide, columns 29 to 34: Q9 overwrites its
    // first two, four shades remain, and DE is what stays of DL1ABCDE in columns 35 and 36. Bytes
    // are compared because each cell is then one character, where UTF-8 takes three for a shade.
    ASSERT_TRUE(run.WaitUntil([&] {
        return run.screen().RowBytes(7).substr(28, 8) ==
               "Q9\xb2\xb2\xb2\xb2"
               "DE";
    })) << Dump(run);
    ExpectColour(run.screen(), 7, 29, 2, 11);
    ExpectColour(run.screen(), 7, 31, 4, 15);
    ExpectColour(run.screen(), 7, 35, 2, 11);
    EXPECT_EQ(run.screen().Byte(7, 37), ' ');

    run.Send("A\r");
    ASSERT_TRUE(run.WaitForTextAt(21, 11, "PLEASE ENTER YOUR ANTENNA INFO: ")) << Dump(run);
    run.Send("\r");
    // An empty answer leaves the whole 22-cell block, columns 32 to 53, which hides the 14
    // characters of the old value. Waiting for the selection prompt as well makes sure the editor
    // is ready for the G.
    ASSERT_TRUE(run.WaitUntil([&] {
        return run.screen().RowBytes(11).substr(31, 22) == std::string(22, '\xb2') &&
               run.screen().TextAt(21, 30, "ENTER YOUR SELECTION: ");
    })) << Dump(run);
    ExpectColour(run.screen(), 11, 32, 22, 15);
    EXPECT_EQ(run.screen().Byte(11, 54), ' ');

    run.Send("G\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    // The save takes the values as typed, not what the screen shows: Q9 without the leftover DE,
    // and an empty antenna.
    EXPECT_EQ(dir.Read("INFO.DTA"), ProfileLine("Tom", "Q9", "100 W transceiver", ""));
}

// Unquoted fields with blanks around the commas, fields spread over lines, a
// phrase of the operator's own and a twelfth field: G writes the one-line
// quoted form of what was read.
TEST_F(ProfileTest, SaveWithoutChangeRewritesAHandEditedFile) {
    // A line end separates fields as a comma does: four, two and six fields make twelve. Blanks
    // around unquoted fields are dropped, but those inside quotes belong to the phrase and must
    // survive.
    const std::string handEdited =
        "Tom , Q9ABC ,  100 W transceiver,3-element beam  \r\n"
        "\"Pse QSL, tnx es 73 de \",\"Thanks for the QSL!  73 de \"\r\n"
        "\"Confirming our two way \",\" contact on \",\" MHz. of\",\" at \",\" UTC.  Your signals were RST \","
        "\"twelfth\"\r\n";
    PtyProgram& run = StartAtMenu(handEdited);
    run.Send("2\r");
    ASSERT_TRUE(run.WaitForTextAt(21, 30, "ENTER YOUR SELECTION: ")) << Dump(run);
    run.Send("G\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    std::string expected = kTomProfileLine;
    // 31 is the length of the standard phrase with its trailing blank. If the phrase were not in
    // the line, replace would throw instead of comparing the wrong text.
    expected.replace(expected.find("Please QSL - Thanks and 73! de "), 31, "Pse QSL, tnx es 73 de ");
    EXPECT_EQ(dir.Read("INFO.DTA"), expected);
}

TEST_F(ProfileTest, FailedSaveShowsTheErrorOnRow25AndKeepsTheFile) {
    PtyProgram& run = StartAtMenu();
    // Made read-only after the program has started, so the profile loads normally and only the
    // save fails.
    ASSERT_EQ(::chmod((dir.path() / "INFO.DTA").c_str(), 0444), 0);
    run.Send("2\r");
    ASSERT_TRUE(run.WaitForTextAt(21, 30, "ENTER YOUR SELECTION: ")) << Dump(run);
    // Counted before the keys are sent, so that bells rung earlier do not pass for the one with
    // the error.
    const int bells = run.screen().bells();
    run.Send("C\rQ1NEW\rG\r");
    constexpr std::string_view kMessage = "Path/File access error - press any key";
    ASSERT_TRUE(run.WaitForTextAt(25, 1, kMessage)) << Dump(run);
    // The first and last cells stand for the whole message.
    for (int column : {1, static_cast<int>(kMessage.size())}) {
        EXPECT_EQ(run.screen().Foreground(25, column), kWhite);
        EXPECT_EQ(run.screen().Background(25, column), kRed);
    }
    EXPECT_GT(run.screen().bells(), bells);
    // The old line must still be whole: a save that emptied the file before failing would show
    // here.
    EXPECT_EQ(dir.Read("INFO.DTA"), kTomProfileLine);
    run.Send("x");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
}

}  // namespace
}  // namespace qsl::e2e
