// SPDX-License-Identifier: GPL-3.0-or-later
// The program's frame through a real terminal: the title, the main menu and
// its answers, the exit confirmation and the farewell, and the stop when the
// title picture is missing.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "e2e/station_fixture.h"
#include "picture_names.h"
#include "text/color.h"

namespace qsl::e2e {
namespace {

using namespace std::chrono_literals;

// Each test drives one run of the program by keys and reads the result from an emulated screen.
// Output arrives in its own time, so a test first waits for a text that marks the new screen and
// only then checks cells, colours and the cursor. The waits are assertions, because later keys
// would land on the wrong screen if one failed. The fixture owns the runs until TearDown, which
// keeps the references valid and searches each output for stray control bytes.
constexpr std::string_view kTitleText = "Labels for your QSL cards";

using ShellTest = StationFixture;

TEST_F(ShellTest, TitleStandsThroughItsPauseThenTheMenuFollows) {
    dir.Write("INFO.DTA", kTomProfileLine);
    PtyProgram& run = Start(2000us);  // a five-second title
    ASSERT_TRUE(run.WaitForText(kTitleText)) << Dump(run);
    EXPECT_TRUE(run.screen().altScreen());
    // Title and menu prompt must not be seen together: this would fail if the pause were skipped,
    // and the check after the menu wait fails if the title is not cleared.
    EXPECT_FALSE(run.screen().Find(kMenuPrompt));
    ASSERT_TRUE(WaitForMenu(run, 20s)) << Dump(run);
    EXPECT_FALSE(run.screen().Find(kTitleText));
}

TEST_F(ShellTest, ChoiceTypedDuringTheTitleIsTakenWhenTheMenuComes) {
    dir.Write("INFO.DTA", kTomProfileLine);
    PtyProgram& run = Start(2000us);
    ASSERT_TRUE(run.WaitForText(kTitleText)) << Dump(run);
    // The answer goes out while the title still stands and no key follows it, so the profile
    // editor can only appear if the early input was kept for the menu.
    run.Send("2\r");
    ASSERT_TRUE(run.WaitForTextAt(21, 30, "ENTER YOUR SELECTION: ", 20s)) << Dump(run);
    EXPECT_TRUE(run.screen().Find("STATION PROFILE"));
    EXPECT_TRUE(run.screen().TextAt(7, 29, "Q9ABC"));
}

// Every answer equal to 1 starts a batch and every answer equal to 99 asks
// for the exit; each case leaves its screen the ordinary way, back to the menu.
TEST_F(ShellTest, AnswersEqualToAChoiceAreTaken) {
    PtyProgram& run = StartAtMenu();
    EXPECT_EQ(run.screen().Foreground(23, 26), kLightCyan);
    EXPECT_EQ(run.screen().Background(23, 26), kBlack);
    EXPECT_EQ(run.screen().cursor().row, 23);
    // The prompt starts in column 26 and is 27 characters long, so the answer begins at 26 + 27 =
    // 53.
    EXPECT_EQ(run.screen().cursor().column, 53);

    struct Case {
        std::string_view answer;
        bool exit;
    };
    // The answer is judged by its numeric value, not by its spelling: a sign, a fraction of zero
    // or an exponent still gives 1, and blanks do not count even between digits, so "9 9" is 99.
    for (const Case& c : {Case{"1", false}, Case{"1.0", false}, Case{"+1", false}, Case{"1E0", false},
                          Case{" 1 ", false}, Case{"99", true}, Case{"9 9", true}}) {
        SCOPED_TRACE(std::string("answer [") + std::string(c.answer) + "]");
        run.Send(std::string(c.answer) + "\r");
        if (c.exit) {
            ASSERT_TRUE(run.WaitForTextAt(22, 32, "ARE YOU SURE ?? ")) << Dump(run);
            run.Send("N");
        } else {
            ASSERT_TRUE(run.WaitForTextAt(17, 11, "Please Enter The Date of The QSO")) << Dump(run);
            EXPECT_TRUE(run.screen().Find("CONTACT ENTRY"));
            run.Send("\r\r\rP\r");  // an empty header, then print the empty batch
        }
        ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    }
}

TEST_F(ShellTest, AnswersThatAreNoChoiceWipeRow23AndAskAgain) {
    // Row 23 of the picture filled, so that the wipe shows and column 80 can
    // be seen to keep its cell.
    PatchPicture(pictures::kMenu, 23, 1, std::string(80, '='), 0x0A);
    PtyProgram& run = StartAtMenu();
    // Before any answer the prompt covers only columns 26 to 52 of the filled row, leaving 25
    // signs before it and 28 after it.
    EXPECT_EQ(run.screen().RowText(23), std::string(25, '=') + std::string(kMenuPrompt) + std::string(28, '='));

    // After the wipe, columns 1 to 79 are blank except for the prompt, and column 80 keeps its
    // sign: 25 + 27 + 27 + 1 = 80.
    const std::string asked = std::string(25, ' ') + std::string(kMenuPrompt) + std::string(27, ' ') + "=";
    for (std::string_view answer : {"0", "4", "", "98", "100", "-1", "1.5"}) {
        SCOPED_TRACE(std::string("answer [") + std::string(answer) + "]");
        run.Send(answer);
        // From the second round on, the row already looks as it should after a wipe. Waiting for
        // the typed answer to show first keeps the check below from being met by the screen of the
        // round before.
        ASSERT_TRUE(run.WaitForTextAt(23, 53, answer)) << Dump(run);
        run.Send("\r");
        // Row and cursor are awaited together, since the text can be complete a moment before the
        // cursor is back at column 53.
        ASSERT_TRUE(run.WaitUntil([&] {
            const CursorState cursor = run.screen().cursor();
            return run.screen().RowText(23) == asked && cursor.visible && cursor.row == 23 && cursor.column == 53;
        })) << Dump(run);
        // The patched row was given attribute 0x0A, and its light green is still there in column
        // 80, so the wipe spared the colour of that cell as well as its character.
        EXPECT_EQ(run.screen().Foreground(23, 80), kLightGreen);
        EXPECT_TRUE(run.screen().Find("MAIN MENU"));
    }
}

TEST_F(ShellTest, RefusedAnswerSaysRedoFromStartAndAsksOnTheShiftedPicture) {
    PtyProgram& run = StartAtMenu();
    run.Send("ABC\r");
    // The refusal moves the picture up two rows: the prompt with its answer goes from row 23 to
    // 21, the message stands in row 23 and the new prompt in row 24. That prompt starts in column
    // 1, so its cursor waits in column 1 + 27 = 28.
    ASSERT_TRUE(run.WaitForTextAt(24, 1, kMenuPrompt)) << Dump(run);
    const EmulatedScreen& screen = run.screen();
    EXPECT_TRUE(screen.TextAt(23, 1, "Redo from start"));
    EXPECT_TRUE(screen.TextAt(21, 26, "PLEASE MAKE YOUR SELECTION ABC"));
    EXPECT_EQ(screen.Find("QSL label printer")->first, 1);  // the picture's row 3, two rows up
    EXPECT_EQ(screen.cursor().row, 24);
    EXPECT_EQ(screen.cursor().column, 28);

    // A number that is no choice scrolls once more and asks at (23, 26).
    run.Send("7\r");
    ASSERT_TRUE(run.WaitForTextAt(23, 26, kMenuPrompt)) << Dump(run);
    EXPECT_TRUE(screen.TextAt(22, 1, "Redo from start"));
    // The scroll carried the prompt of row 24 into row 23. Blank columns 1 to 25 show that it was
    // wiped there before the new prompt was written at column 26.
    EXPECT_EQ(screen.RowText(23).substr(0, 25), std::string(25, ' '));
    EXPECT_EQ(screen.RowText(24), std::string(80, ' '));

    // A valid choice must still work from the shifted picture.
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(4, 32, "Label Alignment")) << Dump(run);
}

TEST_F(ShellTest, ExitConfirmationGoesBackOnAnyKeyButYAndEndsWithTheFarewell) {
    dir.Write("INFO.DTA", kTomProfileLine);
    PtyProgram& run = Start(300us);  // a farewell long enough to be seen
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);

    for (std::string_view key : {std::string_view("N"), keys::Enter, keys::Esc, keys::F1, std::string_view(" ")}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(key)));
        run.Send("99\r");
        ASSERT_TRUE(run.WaitForTextAt(22, 32, "ARE YOU SURE ?? ")) << Dump(run);
        // The first and last characters of the question: its 15 characters starting in column 32
        // end in column 46.
        for (int column : {32, 46}) {
            EXPECT_EQ(run.screen().Foreground(22, column), kLightRed);
            EXPECT_EQ(run.screen().Background(22, column), kBlack);
            EXPECT_TRUE(run.screen().Blink(22, column));
        }
        EXPECT_FALSE(run.screen().cursor().visible);
        run.Send(key);  // a lone Esc is told apart by the wait for the menu
        ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
        EXPECT_FALSE(run.screen().Find("ARE YOU SURE"));
    }

    run.Send("99\r");
    ASSERT_TRUE(run.WaitForTextAt(22, 32, "ARE YOU SURE ?? ")) << Dump(run);
    // The small letter confirms too. No key is sent after it, so the farewell has to end by
    // itself.
    run.Send("y");
    ASSERT_TRUE(run.WaitForTextAt(7, 26, "THANK YOU FOR USING SOFTWARE")) << Dump(run);
    EXPECT_TRUE(run.screen().TextAt(9, 39, "BY"));
    EXPECT_EQ(run.screen().Foreground(7, 26), kYellow);
    EXPECT_EQ(run.screen().Foreground(9, 40), kYellow);
    const std::optional<ExitStatus> status = run.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    // Leaving the alternate screen brings back the one from before the start, so the farewell must
    // be gone, and a normal end must not leave the stop message there.
    EXPECT_FALSE(run.screen().altScreen());
    EXPECT_FALSE(run.screen().Find("THANK YOU"));
    EXPECT_FALSE(run.screen().Find("Hit any key"));
}

TEST_F(ShellTest, MissingTitlePictureStopsBeforeTheProfileIsRead) {
    dir.Remove(pictures::kTitle);
    PtyProgram& run = Start();
    constexpr std::string_view kMessage = "File not found in line 250 of module QSLPRINT at address 1000:00FA";
    ASSERT_TRUE(run.WaitForText("Hit any key to return to system")) << Dump(run);
    EXPECT_TRUE(run.screen().altScreen());
    EXPECT_TRUE(run.screen().TextAt(2, 1, kMessage)) << Dump(run);
    EXPECT_TRUE(run.screen().TextAt(4, 1, "Hit any key to return to system")) << Dump(run);
    EXPECT_EQ(run.screen().RowText(1), std::string(80, ' '));

    // The stop waits for a key, and the program then still ends with status 0.
    const std::optional<ExitStatus> status = run.PressUntilExit("x");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_FALSE(run.screen().altScreen());
    // The message was first seen on the alternate screen, which is now gone. Finding it here means
    // that it also stands on the ordinary screen, where the user can read it after the end.
    EXPECT_TRUE(run.screen().Find(kMessage)) << Dump(run);
    EXPECT_TRUE(run.screen().Find("Hit any key to return to system"));
    // The test wrote no profile, so the file would exist only if the program had gone on and made
    // one.
    EXPECT_FALSE(dir.Exists("INFO.DTA"));
}

}  // namespace
}  // namespace qsl::e2e
