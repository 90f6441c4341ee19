// SPDX-License-Identifier: GPL-3.0-or-later
// The program's frame driven through whole screens with scripted keys: the
// title, the menu and its re-asking, the exit, the first-run setup, the
// profile editor and the error trap past the profile load.

#include "qslprint/program.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/failure.h"
#include "picture_names.h"
#include "support/profile_line.h"
#include "support/recording_device.h"
#include "support/scripted_io.h"
#include "support/station_dir.h"
#include "text/color.h"

namespace qsl {
namespace {

using test::ScriptEnded;
using test::StationDir;

// Each test queues keys, lets the program run in a station directory holding the test pictures and
// a valid profile, and then examines what is left: the screen, INFO.DTA and the printer's bytes. A
// run that wants a key when none is queued throws ScriptEnded, so Run() returning false means that
// the program is waiting for input and the screen can be read at that point. SnapshotIo also keeps
// the screen at each pause and each wait for a key, which is how screens already replaced are
// checked.
class ProgramTest : public ::testing::Test {
protected:
    // The valid profile takes a run from the title straight to the menu. Tests of the first-run
    // questions must remove or damage INFO.DTA before they run.
    void SetUp() override {
        dir.WritePictures();
        dir.Write("INFO.DTA", test::kTomProfileLine);
    }

    // Runs until the program ends (true) or the keys run out (false).
    bool Run() {
        try {
            program.Run();
            return true;
        } catch (const ScriptEnded&) {
            return false;
        }
    }
    // A fresh start-up, given these keys, up to the wait for the next key.
    void RunFresh(std::string_view typed) {
        // Cases in a loop share one io, so keys left over by the previous case must go before the
        // new ones are queued.
        io.keys.clear();
        io.Type(typed);
        RunFreshProgram();
    }
    void RunFresh(std::initializer_list<Key> keys) {
        io.keys.assign(keys);
        RunFreshProgram();
    }
    void RunFreshProgram() {
        // The local Program starts again at the title, while console and printer belong to the
        // fixture. The screen can therefore still be read after this Program is gone.
        Program fresh{console, printer};
        try {
            fresh.Run();
        } catch (const ScriptEnded&) {}
    }
    // Returns the stop's message lines and status. If the program ends or runs out of keys
    // instead, a failure is recorded and an empty ProgramStop comes back, so callers assert on the
    // lines before indexing them.
    ProgramStop RunToStop() {
        try {
            program.Run();
        } catch (const ProgramStop& stop) {
            return stop;
        } catch (const ScriptEnded&) {}
        ADD_FAILURE() << "the program did not stop";
        return {};
    }

    const Screen& screen() const { return console.screen(); }
    // The test pictures carry a digit in their top left cell: 1 title, 2 menu, 3 contact entry, 4
    // exit question, 5 farewell, 7 profile. One character thus tells which picture was loaded
    // last.
    char Shown() const { return static_cast<char>(screen().At(1, 1).ch); }
    // Columns count from 1 as on the screen, while substr counts from 0, hence the subtraction.
    std::string Text(int row, int column, std::size_t length) const {
        return screen().RowText(row).substr(static_cast<std::size_t>(column - 1), length);
    }

    // The declaration order matters: console is built on io, and program on console and printer,
    // so each must exist before the member that takes it.
    StationDir dir;
    test::SnapshotIo io;
    TextConsole console{io};
    test::RecordingDevice printer;
    Program program{console, printer};
};

// The question is 27 characters from column 26, so it ends at column 52 and the cursor waits at
// 53. 25 + 27 + 27 makes 79 columns, and the bar in column 80 belongs to the picture, which a wipe
// of the row leaves alone.
std::string MenuRow() { return std::string(25, ' ') + "PLEASE MAKE YOUR SELECTION " + std::string(27, ' ') + "|"; }

TEST_F(ProgramTest, TitleHoldsItsPauseThenTheMenuAsks) {
    EXPECT_FALSE(Run());
    ASSERT_FALSE(io.atPauses.empty());
    EXPECT_EQ(io.atPauses[0].second, 2500);
    EXPECT_EQ(io.atPauses[0].first.At(1, 1).ch, '1');

    EXPECT_EQ(Shown(), '2');
    EXPECT_EQ(screen().RowText(23), MenuRow());
    EXPECT_EQ(screen().At(23, 26).attr, Attribute(kLightCyan, kBlack));
    EXPECT_EQ(screen().cursorRow(), 23);
    EXPECT_EQ(screen().cursorColumn(), 53);
    EXPECT_TRUE(screen().cursorVisible());
}

TEST_F(ProgramTest, KeysTypedDuringTheTitleAreTakenAtTheMenu) {
    // The keys are queued before the title appears. Reaching the profile picture shows that the
    // title's pause did not throw them away.
    io.Type("2\r");
    EXPECT_FALSE(Run());
    EXPECT_EQ(Shown(), '7');
    EXPECT_EQ(Text(7, 29, 5), "Q9ABC");
}

TEST_F(ProgramTest, ChoiceOneStartsABatchHoweverItIsWritten) {
    // The answer is judged by its numeric value, so signs, exponents, decimals and surrounding
    // blanks make no difference.
    for (const char* answer : {"1", "1.0", "+1", "1E0", " 1 "}) {
        SCOPED_TRACE(answer);
        RunFresh(std::string(answer) + "\r");
        EXPECT_EQ(Shown(), '3');
    }
}

TEST_F(ProgramTest, NinetyNineAsksForConfirmation) {
    // A blank inside the number is ignored: "9 9" counts as 99.
    for (const char* answer : {"99", "9 9"}) {
        SCOPED_TRACE(answer);
        RunFresh(std::string(answer) + "\r");
        EXPECT_EQ(Shown(), '4');
        EXPECT_EQ(Text(22, 32, 16), "ARE YOU SURE ?? ");
        EXPECT_EQ(screen().At(22, 32).attr, Attribute(Blinking(kLightRed), kBlack));
    }
}

TEST_F(ProgramTest, ANumberThatIsNoChoiceWipesTheRowAndAsksAgain) {
    // An empty answer is handled like a wrong number and not refused as text. 1.5 is not rounded
    // to a choice either: 1 would show picture 3, and 2 would show picture 7.
    for (const char* answer : {"0", "", "4", "98", "100", "-1", "1.5"}) {
        SCOPED_TRACE(answer);
        RunFresh(std::string(answer) + "\r");
        EXPECT_EQ(Shown(), '2');
        EXPECT_EQ(screen().RowText(23), MenuRow());
        EXPECT_EQ(screen().cursorColumn(), 53);
    }
}

TEST_F(ProgramTest, ARefusedAnswerIsAskedAgainBelowTheShiftedMenu) {
    // Text that is no number takes another path than a wrong number: nothing is wiped. The screen
    // moves up two rows, taking the question from row 23 to 21, and the question is repeated from
    // column 1 of row 24.
    io.Type("abc\r");
    EXPECT_FALSE(Run());
    EXPECT_EQ(Text(21, 26, 30), "PLEASE MAKE YOUR SELECTION abc");
    EXPECT_EQ(Text(23, 1, 15), "Redo from start");
    EXPECT_EQ(Text(24, 1, 27), "PLEASE MAKE YOUR SELECTION ");
}

TEST_F(ProgramTest, ExitConfirmedShowsTheFarewellAndEnds) {
    // The exit question takes a single key, so no Enter follows the y.
    io.Type("99\ry");
    EXPECT_TRUE(Run());
    const auto& [farewell, steps] = io.atPauses.back();
    EXPECT_EQ(steps, 1500);
    EXPECT_EQ(farewell.At(1, 1).ch, '5');
    EXPECT_EQ(farewell.RowText(7).substr(25, 28), "THANK YOU FOR USING SOFTWARE");
    EXPECT_EQ(farewell.RowText(9).substr(38, 2), "BY");
    EXPECT_EQ(farewell.At(9, 39).attr, Attribute(kYellow, kBlack));
    // The farewell is checked in the pause snapshot because the screen is cleared before the
    // program returns.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen().RowText(row), std::string(80, ' '));
}

TEST_F(ProgramTest, AnyOtherKeyAtTheExitGoesBackToTheMenu) {
    const Key keys[] = {Key::Char('N'), Key::Char('n'),       Key::Char('\r'),        Key::Char(27),
                        Key::Char(' '), Key::Scan(scans::F1), Key::Char(chars::CtrlC)};
    for (Key key : keys) {
        RunFresh({Key::Char('9'), Key::Char('9'), Key::Char('\r'), key});
        // The casts print the key's code and scan value as numbers instead of raw characters.
        EXPECT_EQ(Shown(), '2') << int(key.code) << "/" << int(key.scan);
        EXPECT_EQ(screen().RowText(23), MenuRow());
    }
}

TEST_F(ProgramTest, NoTitlePictureStopsBeforeTheProfileIsRead) {
    dir.Remove(pictures::kTitle);
    // With the profile gone too, a program that went on past the title would ask the first-run
    // questions. The stop must come from the title picture.
    dir.Remove("INFO.DTA");
    io.TypeAfterDiscard("x");
    const ProgramStop stop = RunToStop();
    ASSERT_EQ(stop.lines.size(), 2u);
    // The address repeats the line number in hexadecimal: 250 is 00FA.
    EXPECT_EQ(stop.lines[0], "File not found in line 250 of module QSLPRINT at address 1000:00FA");
    EXPECT_EQ(stop.lines[1], "Hit any key to return to system");
    EXPECT_EQ(stop.status, 0);
    EXPECT_FALSE(dir.Exists("INFO.DTA"));
}

// The first start in a directory without a profile.
TEST_F(ProgramTest, FirstRunAsksTheFourValuesAndSavesTheProfile) {
    dir.Remove("INFO.DTA");
    // The callsign is asked first and the name second, but the file stores the name first.
    io.Type("Q9ABC\rTom\r100 W transceiver\r3-element beam\r");
    EXPECT_FALSE(Run());

    // The first question, as the operator saw it.
    const Screen& asked = io.atKeys.at(0);
    EXPECT_EQ(asked.At(1, 1).ch, '7');
    EXPECT_EQ(asked.RowText(21).substr(22, 24), "PLEASE ENTER YOUR CALL: ");
    EXPECT_EQ(asked.At(21, 23).attr, Attribute(kYellow, kBlack));
    for (int row : {16, 17, 19}) EXPECT_EQ(asked.RowText(row), std::string(79, ' ') + "|");
    EXPECT_EQ(asked.At(16, 1).attr, Attribute(kLightGrey, kBlack));  // wiped in the colour current at start-up

    // The whole file is compared, so the phrases that were never asked for must have been written
    // as well.
    EXPECT_EQ(dir.Read("INFO.DTA"), test::kTomProfileLine);
    EXPECT_EQ(Shown(), '2');

    // The next start reads the profile and asks nothing.
    io.atKeys.clear();
    Program next{console, printer};
    try {
        next.Run();
    } catch (const ScriptEnded&) {}
    EXPECT_EQ(Shown(), '2');
    // One wait for a key means that only the menu asked. Had the profile been refused, the
    // first-run questions would have waited here.
    ASSERT_EQ(io.atKeys.size(), 1u);
}

TEST_F(ProgramTest, EmptyAnswersGiveTheProfileOfDefaultPhrases) {
    dir.Write("INFO.DTA", "\"only\",\"two\"\r\n");  // damaged: too few fields
    // Four Enters answer the four questions, which shows that a damaged profile is treated like an
    // absent one.
    io.Type("\r\r\r\r");
    EXPECT_FALSE(Run());
    const std::string file = dir.Read("INFO.DTA");
    EXPECT_EQ(file.size(), 168u);
    // Four empty quoted values with their commas are 4 x 3 = 12 characters. The rest of the 168
    // bytes comes from the default phrases.
    EXPECT_EQ(file.substr(0, 12), "\"\",\"\",\"\",\"\",");
}

TEST_F(ProgramTest, FirstRunRefusesAValueThatCouldNotBeReadBack) {
    dir.Remove("INFO.DTA");
    // A quote inside a quoted field and the end-of-file character 1A would both break the file
    // when it is read again. Each is refused with a beep and the same question is asked once more,
    // so six lines answer four questions.
    io.Type("AB\"C\rQ9ABC\rTom\r\x1A\rrig\rant\r");
    EXPECT_FALSE(Run());
    EXPECT_EQ(io.beeps, 2);
    EXPECT_EQ(dir.Read("INFO.DTA").substr(0, 26), "\"Tom\",\"Q9ABC\",\"rig\",\"ant\",");
}

TEST_F(ProgramTest, FirstRunWithoutItsPictureStopsTheProgram) {
    dir.Remove("INFO.DTA");
    dir.Remove(pictures::kProfile);
    io.TypeAfterDiscard("x");
    const ProgramStop stop = RunToStop();
    ASSERT_FALSE(stop.lines.empty());
    EXPECT_EQ(stop.lines[0].substr(0, 23), "File not found in line ");
    EXPECT_FALSE(dir.Exists("INFO.DTA"));
}

TEST_F(ProgramTest, EditorShadeBlocksLeaveTheTailsTheyCannotCover) {
    dir.Write("INFO.DTA",
              "\"Tom\",\"DL1ABCDE\",\"rig\",\"a long antenna\",\"p\",\"t\",\"c\",\"o\",\"m\",\"a\",\"r\"\r\n");
    // The old callsign fills columns 29 to 36. The shade block covers six of them, Q1 is then
    // written over its first two, and columns 35 and 36 keep DE. The antenna's block of 22 covers
    // all 14 old characters, and the empty answer writes nothing over it.
    io.Type("2\rC\rQ1\rA\r\r");
    EXPECT_FALSE(Run());
    EXPECT_EQ(Shown(), '7');
    EXPECT_EQ(Text(7, 29, 8), "Q1" + ShadeBlock(4) + "DE");
    EXPECT_EQ(screen().At(7, 29).attr, Attribute(kLightCyan, kBlack));
    EXPECT_EQ(screen().At(7, 31).attr, Attribute(kWhite, kBlack));
    EXPECT_EQ(Text(11, 32, 22), ShadeBlock(22));
    EXPECT_EQ(screen().RowText(21).substr(29, 22), "ENTER YOUR SELECTION: ");
}

TEST_F(ProgramTest, EditorCommandsTakeOneLetterInEitherCase) {
    // x, CALL, CC and the empty line must each be passed over. If CALL were taken as C, the next
    // line, CC, would become the callsign, and the saved file would no longer hold Q9ABC.
    io.Type("2\rx\rCALL\rCC\r\rn\rJo\rr\rR2\rG\r");
    EXPECT_FALSE(Run());
    EXPECT_EQ(Shown(), '2');
    EXPECT_EQ(dir.Read("INFO.DTA").substr(0, 20), "\"Jo\",\"Q9ABC\",\"R2\",\"3");
}

TEST_F(ProgramTest, SaveWithoutChangeRewritesAHandEditedFile) {
    // The reader accepts unquoted values, blanks around them, a record split over two lines and a
    // surplus field. Saving writes eleven quoted fields on one line and drops the surplus one.
    dir.Write("INFO.DTA", "Tom , Q9ABC,rig\r\nant,p,t,c,o,m,a,r,extra\r\n");
    io.Type("2\rg\r");
    EXPECT_FALSE(Run());
    EXPECT_EQ(dir.Read("INFO.DTA"), "\"Tom\",\"Q9ABC\",\"rig\",\"ant\",\"p\",\"t\",\"c\",\"o\",\"m\",\"a\",\"r\"\r\n");
}

TEST_F(ProgramTest, AFailedSaveIsShownAndTheMenuFollows) {
    ::chmod((dir.path() / "INFO.DTA").c_str(), 0444);
    // The final k answers the "press any key" message, not the menu.
    io.Type("2\rC\rNEW\rG\rk");
    EXPECT_FALSE(Run());
    ASSERT_GE(io.atKeys.size(), 2u);
    // The last snapshot is the menu's wait, so the error message is in the one before it.
    const Screen& shown = io.atKeys[io.atKeys.size() - 2];
    EXPECT_EQ(shown.RowText(25).substr(0, 38), "Path/File access error - press any key");
    EXPECT_EQ(shown.At(25, 1).attr, Attribute(kWhite, kRed));
    EXPECT_EQ(io.beeps, 1);
    EXPECT_EQ(dir.Read("INFO.DTA"), test::kTomProfileLine);
    EXPECT_EQ(Shown(), '2');
}

TEST_F(ProgramTest, APrinterFailureIsShownThenTheMenuIsDrawnOnBlack) {
    printer.failAfter = 0;
    printer.failure = "Device unavailable";
    io.Type("3\ry\rk");
    EXPECT_FALSE(Run());
    ASSERT_GE(io.atKeys.size(), 2u);
    EXPECT_EQ(io.atKeys[io.atKeys.size() - 2].RowText(25).substr(0, 34), "Device unavailable - press any key");
    EXPECT_EQ(Shown(), '2');
    // Bits 4 to 6 of an attribute hold the background colour. Zero there shows that the background
    // of the error message did not carry over into the menu.
    EXPECT_EQ(screen().At(10, 10).attr & 0x70, 0);
}

TEST_F(ProgramTest, OneContactPrintedFromTheMenu) {
    // The script makes choice 1, gives date, frequency and mode, then one contact with p for the
    // card and Y to confirm. The last P is typed at the next callsign question, where it prints
    // the labels.
    io.Type("1\r03-III-89\r14.205\rSSB\r").Type("Q1XYZ\r1423\r59\rpY").Type("P\r");
    EXPECT_FALSE(Run());
    EXPECT_EQ(Shown(), '2');
    EXPECT_EQ(printer.bytes.size(), 215u);
    EXPECT_EQ(printer.bytes.substr(0, 6), "\x1Bx1\x1B~1");
    EXPECT_EQ(printer.bytes.substr(printer.bytes.size() - 3), "\x12\r\n");
}

}  // namespace
}  // namespace qsl
