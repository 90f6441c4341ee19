// SPDX-License-Identifier: GPL-3.0-or-later
// The contact entry screen driven with scripted keys: the batch header, the
// contacts with their echoes and shade blocks, the commands at the callsign
// prompt and the two ways a batch ends.

#include "screens/contact_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "files/failure.h"
#include "picture_names.h"
#include "support/picture_file.h"
#include "support/scripted_io.h"
#include "support/station_dir.h"
#include "text/color.h"

namespace qsl {
namespace {

using test::ScriptEnded;

// Tests queue a whole session of keys, run the contact entry screen on them, and compare the
// batch's slots and the screens with what the operator should have got. Line, Keys, Press, Header
// and Contact return the fixture, so a session reads as one chain. Snap() is called between them
// to mark a moment, and after the run Shot() returns the screen of that moment. The picture is
// filled with dots in a colour of its own, so a dot still standing proves that nothing was written
// there. A run ends with an outcome if the script finishes the batch, and with ScriptEnded if it
// stops at a question.
constexpr std::uint8_t kEcho = Attribute(kLightCyan, kBlack);
constexpr std::uint8_t kPrompt = Attribute(kYellow, kBlack);
constexpr std::uint8_t kHeaderLegend = Attribute(kLightGreen, kBlack);
constexpr std::uint8_t kPrintLegend = Attribute(kLightRed, kBlack);
constexpr std::uint8_t kAccepted = Attribute(kBlack, kLightGrey);
constexpr std::uint8_t kRejected = Attribute(kBlack, kRed);
// None of the colours above equals this one, so the attribute also tells a cell of the picture
// from a written one.
constexpr std::uint8_t kPictureAttr = 0x01;
// One byte, the dark shade character of code page 437, so a string of n of them covers n cells.
constexpr char kShade = '\xB2';

// A picture of `cells` cells of `ch`: a whole screen at 2000, fewer to leave
// the rest of the screen as it was.
std::string Picture(int cells, char ch) {
    return test::PictureOf(cells, [ch](int) { return std::pair<char, std::uint8_t>{ch, kPictureAttr}; });
}

// Expected text for a block drawn over a judged contact. The width is that of the block, not of
// the value beneath it.
std::string Shades(std::size_t width) { return std::string(width, kShade); }

// Holds the scripted console with the batch and the profile handed to the entry screen. The batch
// lives as long as the fixture, so a second run in one test starts with the slots the first one
// filled.
class ContactEntryTest : public ::testing::Test {
public:
    void SetUp() override {
        // Dots everywhere, so that a wipe or a write shows against the picture.
        dir.Write(pictures::kContactEntry, Picture(2000, '.'));
        // Row 1 only: the rest of the entry screen stays visible below it.
        dir.Write(pictures::kBatchFull, Picture(80, '6'));
        // The two phrases differ, so a slot's closing text shows which card was chosen.
        profile.pleasePhrase = "Please QSL via the bureau ";
        profile.thanksPhrase = "Thanks for your card ";
    }

    // A typed answer ended with Enter.
    ContactEntryTest& Line(std::string_view text) {
        io.Type(text).Type("\r");
        return *this;
    }
    ContactEntryTest& Keys(std::string_view keys) {
        io.Type(keys);
        return *this;
    }
    ContactEntryTest& Press(Key key) {
        io.Press(key);
        return *this;
    }
    // Answers the three questions that open each batch. A test that runs the screen again has to
    // queue them again.
    ContactEntryTest& Header(std::string_view date = "03-III-89", std::string_view frequency = "14.205",
                             std::string_view mode = "SSB") {
        return Line(date).Line(frequency).Line(mode);
    }
    // One contact up to the two single-key questions.
    ContactEntryTest& Contact(std::string_view callsign, std::string_view time = "1234",
                              std::string_view report = "599", std::string_view keys = "PY") {
        // The last argument holds the card key and the confirmation key: "PN" rejects the contact,
        // and an empty string stops the script at the card question.
        return Line(callsign).Line(time).Line(report).Keys(keys);
    }
    // Marks the wait for the next key scripted from here on: the screen
    // kept at every wait so far, and one more for each key still to read.
    int Snap() const { return static_cast<int>(io.atKeys.size() + io.keys.size()); }
    // A snapshot is kept at each wait for a key, so a queued key stands for one snapshot. In a new
    // fixture Line("03-III-89") queues ten keys, Snap() gives 10, and Shot(10) is the screen
    // waiting for the eleventh. The mark must be taken before the run, and at() throws if the run
    // never came that far.
    const Screen& Shot(int mark) const { return io.atKeys.at(static_cast<std::size_t>(mark)); }

    // Each call enters the screen from its start, so it loads the picture and asks for the header
    // again.
    EntryOutcome Run() { return ContactEntry(console, batch, profile); }
    // Runs until the script is used up, with the program waiting for a key.
    void RunDry() { EXPECT_THROW(Run(), ScriptEnded); }

    const Screen& screen() const { return console.screen(); }
    static std::string Text(const Screen& on, int row, int column, std::size_t length) {
        return on.RowText(row).substr(static_cast<std::size_t>(column - 1), length);
    }
    std::string Text(int row, int column, std::size_t length) const { return Text(screen(), row, column, length); }
    std::uint8_t Attr(int row, int column) const { return screen().At(row, column).attr; }
    // The attribute shared by `length` cells from (row, column); 0xFF when they differ.
    std::uint8_t RunAttr(int row, int column, int length) const {
        // The first cell sets the colour that the others must match. 0xFF can serve as the mark
        // for a mixture because none of the colours tested here has that value.
        const std::uint8_t first = Attr(row, column);
        for (int c = column; c < column + length; ++c)
            if (Attr(row, c) != first) return 0xFF;
        return first;
    }

    // The console is built on io, so io must be declared before it.
    test::StationDir dir;
    test::SnapshotIo io;
    TextConsole console{io};
    ContactBatch batch;
    StationProfile profile;
};

// 47 characters including the blank after the question mark. Asked from column 15, the question
// ends at column 61, which leaves 18 wiped columns up to 79.
const std::string kCallsignQuestion = "Please Enter The Callsign of Station Worked: ? ";

TEST_F(ContactEntryTest, HeaderIsAskedOnRow17AndEchoedOnRow8) {
    Line("03-III-89");
    // Marks the wait just after the date's Enter, when the frequency question is up.
    const int atFrequency = Snap();
    Line("14.205");
    const int atMode = Snap();
    Line("SSB");
    RunDry();

    EXPECT_EQ(batch.header.date, "03-III-89");
    EXPECT_EQ(batch.header.frequency, "14.205");
    EXPECT_EQ(batch.header.mode, "SSB");
    // Finishing the header opens slot 1 and copies the three values into it before a callsign is
    // typed.
    EXPECT_EQ(batch.currentSlot, 1);
    EXPECT_EQ(batch.slot(1).date, "03-III-89");
    EXPECT_EQ(batch.slot(1).frequency, "14.205");
    EXPECT_EQ(batch.slot(1).mode, "SSB");

    // The values start at the fixed columns 23, 41 and 55. The dots between them show that an echo
    // writes its own characters and nothing more.
    EXPECT_EQ(Text(8, 22, 37), ".03-III-89.........14.205........SSB.");
    EXPECT_EQ(RunAttr(8, 23, 9), kEcho);
    EXPECT_EQ(RunAttr(8, 41, 6), kEcho);
    EXPECT_EQ(RunAttr(8, 55, 3), kEcho);
    EXPECT_EQ(Text(8, 58, 23), std::string(23, '.'));

    // 18 blanks, 34 characters of question and 27 blanks fill the 79 wiped columns. The dot in
    // column 80 shows that the wipe stops short of the last column.
    EXPECT_EQ(Text(Shot(atFrequency), 17, 1, 80),
              std::string(18, ' ') + "Please Enter The Frequency (MHz): " + std::string(27, ' ') + ".");
    EXPECT_EQ(Text(Shot(atMode), 17, 23, 34), "Please Enter The Mode of The QSO: ");
    EXPECT_EQ(Shot(atMode).At(17, 23).attr, kPrompt);
}

// The prompt row is wiped after each header answer, before or after the
// echo colour is set: the row keeps the colour of the step that wiped it.
TEST_F(ContactEntryTest, PromptRowIsWipedInTheColourOfEachHeaderStep) {
    // Each case names the answers given before the snapshot and the colour the last wipe should
    // have left behind.
    struct Case {
        const char* name;
        std::initializer_list<std::string_view> lines;  // answered before the snapshot
        std::uint8_t wiped;
    };
    const Case cases[] = {
        {"first date", {"03-III-89"}, kPrompt},
        {"first frequency", {"03-III-89", "14.205"}, kEcho},
        {"first mode", {"03-III-89", "14.205", "SSB"}, kEcho},
        {"changed date", {"03-III-89", "14.205", "SSB", "D", "04-III-89"}, kEcho},
        {"changed frequency", {"03-III-89", "14.205", "SSB", "F", "7.005"}, kPrompt},
        {"changed mode", {"03-III-89", "14.205", "SSB", "M", "CW"}, kPrompt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io.keys.clear();
        for (std::string_view line : c.lines) Line(line);
        const int next = Snap();
        RunDry();
        EXPECT_EQ(Text(Shot(next), 17, 71, 9), std::string(9, ' '));
        // Column 75 lies to the right of the question, so it still has the colour of the wipe and
        // not that of the text written afterwards.
        EXPECT_EQ(Shot(next).At(17, 75).attr, c.wiped);
    }
}

TEST_F(ContactEntryTest, HeaderEchoesOverwriteWithoutWiping) {
    struct Case {
        const char* date;
        const char* frequency;
        const char* mode;
        const char* row8;  // columns 22 to 60
    };
    // In the last case the date has 20 characters and reaches column 42. The frequency is written
    // from column 41 and replaces its last two, while the header still holds the whole date. An
    // empty answer leaves the dots untouched.
    const Case cases[] = {
        {"", "", "", "......................................."},
        {"12 March 1989", "7", "CW", ".12 March 1989.....7.............CW...."},
        {"1989-03-12 Sunday..x", "14.205", "RTTY", ".1989-03-12 Sunday.14.205........RTTY.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        io.keys.clear();
        Header(c.date, c.frequency, c.mode);
        RunDry();
        EXPECT_EQ(Text(8, 22, 39), c.row8);
        EXPECT_EQ(batch.header.date, c.date);
    }
}

TEST_F(ContactEntryTest, ConfirmedContactIsStoredAndShaded) {
    Header();
    Line("DL1ABC");
    // The marks are taken at the time, card and confirmation questions, because the final screen
    // no longer shows those states: the questions are replaced and the values shaded.
    const int atTime = Snap();
    Line("1234").Line("599");
    const int atCard = Snap();
    Keys("P");
    const int atConfirm = Snap();
    Keys("Y");
    RunDry();

    const ContactRecord& contact = batch.slot(1);
    EXPECT_EQ(contact.callsign, "DL1ABC");
    EXPECT_EQ(contact.time, "1234");
    EXPECT_EQ(contact.report, "599");
    // P selects the profile's wording, and the slot takes the phrase itself, so the label text is
    // fixed when the card key is pressed.
    EXPECT_EQ(contact.closingText, profile.pleasePhrase);
    EXPECT_EQ(contact.date, "03-III-89");
    EXPECT_EQ(contact.frequency, "14.205");
    EXPECT_EQ(contact.mode, "SSB");
    EXPECT_EQ(batch.currentSlot, 2);
    // Accepting a contact moves on to the next slot and copies the header into it at once.
    EXPECT_EQ(batch.slot(2).date, "03-III-89");

    // While the contact is keyed: the callsign echoed, the legend wiped, the
    // time question holding the callsign.
    const Screen& keying = Shot(atTime);
    EXPECT_EQ(Text(keying, 10, 22, 8), ".DL1ABC.");
    EXPECT_EQ(keying.At(10, 23).attr, kEcho);
    EXPECT_EQ(Text(keying, 19, 1, 80), std::string(79, ' ') + ".");
    EXPECT_EQ(Text(keying, 21, 1, 80), std::string(79, ' ') + ".");
    EXPECT_EQ(Text(keying, 17, 12, 52), "Enter The Time (UTC) of Your Contact With DL1ABC: ? ");
    EXPECT_EQ(Text(Shot(atCard), 10, 22, 39), ".DL1ABC...........1234.............599.");
    EXPECT_EQ(Text(Shot(atCard), 17, 29, 28), "PLEASE/THANKS QSL (P OR T): ");
    EXPECT_EQ(Text(Shot(atConfirm), 13, 40, 6), "PLEASE");
    EXPECT_EQ(Text(Shot(atConfirm), 17, 1, 80),
              std::string(24, ' ') + "Is Everything Correct (Y/N)? " + std::string(26, ' ') + ".");
    EXPECT_EQ(Shot(atConfirm).At(17, 25).attr, kPrompt);

    // Judged: four blocks of fixed width; the report's third character stays.
    EXPECT_EQ(Text(10, 22, 39), "." + Shades(6) + "..........." + Shades(5) + "............" + Shades(2) + "9.");
    // The blocks are 6, 5, 2 and 6 cells wide whatever the values are: the time 1234 gets five
    // cells, and the report 599 gets two.
    EXPECT_EQ(RunAttr(10, 23, 6), kAccepted);
    EXPECT_EQ(RunAttr(10, 40, 5), kAccepted);
    EXPECT_EQ(RunAttr(10, 57, 2), kAccepted);
    // The uncovered third character of the report keeps the echo colour.
    EXPECT_EQ(Attr(10, 59), kEcho);
    EXPECT_EQ(Text(13, 40, 7), Shades(6) + ".");
    EXPECT_EQ(RunAttr(13, 40, 6), kAccepted);

    // Slot 2 starts with the legend and the callsign question.
    EXPECT_EQ(Text(19, 6, 67), "<D> TO CHANGE DATE    <F> TO CHANGE FREQUENCY    <M> TO CHANGE MODE");
    // The three parts stand in columns 6 to 23, 28 to 50 and 55 to 72. The gaps of four blanks are
    // left out because their colour is not part of the check.
    EXPECT_EQ(RunAttr(19, 6, 18), kHeaderLegend);
    EXPECT_EQ(RunAttr(19, 28, 23), kHeaderLegend);
    EXPECT_EQ(RunAttr(19, 55, 18), kHeaderLegend);
    EXPECT_EQ(Text(21, 29, 19), "<P> TO PRINT LABELS");
    EXPECT_EQ(RunAttr(21, 29, 19), kPrintLegend);
    EXPECT_EQ(Text(17, 15, 47), kCallsignQuestion);
    EXPECT_EQ(RunAttr(17, 15, 47), kPrompt);
}

TEST_F(ContactEntryTest, CardAndConfirmationKeysInBothCases) {
    struct Case {
        const char* keys;
        const char* shown;
        bool thanks;
        bool accepted;
    };
    const Case cases[] = {
        {"PY", "PLEASE", false, true},
        {"py", "PLEASE", false, true},
        {"TN", "THANKS", true, false},
        {"tn", "THANKS", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        io.keys.clear();
        // Only the first of the two keys is queued here, so that the mark below falls on the
        // confirmation question. The second key follows by stepping the pointer on.
        Header().Line("G4XYZ").Line("0815").Line("57").Keys(std::string_view(c.keys, 1));
        const int atConfirm = Snap();
        Keys(c.keys + 1);
        RunDry();
        EXPECT_EQ(Text(Shot(atConfirm), 13, 40, 6), c.shown);
        EXPECT_EQ(batch.slot(1).closingText, c.thanks ? profile.thanksPhrase : profile.pleasePhrase);
        EXPECT_EQ(batch.slot(1).card, c.thanks ? CardRequest::Thanks : CardRequest::Please);
        // A rejected contact keeps its slot number. Its phrase and card choice are already stored
        // by then and stay until the contact is keyed again.
        EXPECT_EQ(batch.currentSlot, c.accepted ? 2 : 1);
        EXPECT_EQ(Attr(13, 40), c.accepted ? kAccepted : kRejected);
    }
}

TEST_F(ContactEntryTest, RejectedContactIsKeyedAgainInTheSameSlot) {
    Header().Contact("DL1ABC", "1234", "599", "PN");
    // The script goes on with a new callsign, so this mark shows the rejected contact still in red
    // beneath the question.
    const int rejected = Snap();
    Line("G4X");
    const int retyping = Snap();
    Line("2359").Line("59").Keys("TY");
    RunDry();

    const Screen& red = Shot(rejected);
    EXPECT_EQ(red.At(10, 23).attr, kRejected);
    EXPECT_EQ(red.At(10, 57).attr, kRejected);
    EXPECT_EQ(red.At(13, 45).attr, kRejected);
    EXPECT_EQ(Text(red, 19, 6, 18), "<D> TO CHANGE DATE");
    EXPECT_EQ(Text(red, 21, 29, 19), "<P> TO PRINT LABELS");
    EXPECT_EQ(Text(red, 17, 15, 47), kCallsignQuestion);
    // A shorter callsign leaves part of the red block beside it.
    EXPECT_EQ(Text(Shot(retyping), 10, 23, 7), "G4X" + Shades(3) + ".");
    EXPECT_EQ(Shot(retyping).At(10, 26).attr, kRejected);

    // One slot was used for both attempts: the second overwrites the callsign, time, report and
    // phrase, while the date from the header stays.
    EXPECT_EQ(batch.currentSlot, 2);
    EXPECT_EQ(batch.slot(1).callsign, "G4X");
    EXPECT_EQ(batch.slot(1).time, "2359");
    EXPECT_EQ(batch.slot(1).report, "59");
    EXPECT_EQ(batch.slot(1).closingText, profile.thanksPhrase);
    EXPECT_EQ(batch.slot(1).date, "03-III-89");
    EXPECT_EQ(RunAttr(10, 23, 6), kAccepted);
}

TEST_F(ContactEntryTest, UnknownKeysAtTheSingleKeyQuestionsChangeNothing) {
    // The empty key string leaves the contact waiting at the card question.
    Header().Contact("DL1ABC", "1234", "599", "");
    const int atCard = Snap();
    Keys("Q").Press(Key::Scan(scans::Up));
    const int afterCardKeys = Snap();
    Keys("t");
    const int atConfirm = Snap();
    // P is a valid answer to the card question but means nothing at the confirmation, so it must
    // be ignored here like Q and F1.
    Keys("Q").Press(Key::Scan(scans::F1)).Keys("P");
    const int afterConfirmKeys = Snap();
    Keys("y");
    RunDry();

    // The card question is wiped and written again (the blanks of the wipe
    // take the prompt's colour); the confirmation leaves every cell alone.
    for (int row = 1; row <= kRows; ++row) {
        SCOPED_TRACE(row);
        // Only the characters are compared for the card question, because its redrawing changes
        // the colour of the blanks. The confirmation is compared with its attributes as well.
        EXPECT_EQ(Shot(atCard).RowText(row), Shot(afterCardKeys).RowText(row));
        for (int column = 1; column <= kColumns; ++column) {
            ASSERT_EQ(Shot(atConfirm).At(row, column), Shot(afterConfirmKeys).At(row, column)) << column;
        }
    }
    EXPECT_EQ(Text(Shot(afterCardKeys), 17, 29, 28), "PLEASE/THANKS QSL (P OR T): ");
    EXPECT_EQ(batch.slot(1).closingText, profile.thanksPhrase);
    EXPECT_EQ(batch.currentSlot, 2);
}

TEST_F(ContactEntryTest, OnlyWholeOneLetterAnswersAreCommands) {
    struct Case {
        const char* answer;
        int column;  // where row 17 shows the next question
        const char* question;
    };
    // A command is a whole answer of exactly one known letter in either case. Everything else is a
    // callsign: "Dd" is not read as D, q loses its surrounding blanks, and even an empty answer
    // goes on to the time question.
    const Case cases[] = {
        {"D", 13, "Please Enter The Date of The QSO (ie 03-III-89): "},
        {"d", 13, "Please Enter The Date of The QSO (ie 03-III-89): "},
        {"F", 19, "Please Enter The Frequency (MHz): "},
        {"f", 19, "Please Enter The Frequency (MHz): "},
        {"M", 23, "Please Enter The Mode of The QSO: "},
        {"m", 23, "Please Enter The Mode of The QSO: "},
        {"Dd", 12, "Enter The Time (UTC) of Your Contact With Dd: ? "},
        {"DL1ABC", 12, "Enter The Time (UTC) of Your Contact With DL1ABC: ? "},
        {"  q  ", 12, "Enter The Time (UTC) of Your Contact With q: ? "},
        {"", 12, "Enter The Time (UTC) of Your Contact With : ? "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        io.keys.clear();
        Header().Line(c.answer);
        RunDry();
        const std::string question = c.question;
        // The row is built from column - 1 blanks, the question, blanks up to column 79 and the
        // picture's dot. For column 19 and 34 characters that is 18 + 34 + 27 + 1 = 80.
        EXPECT_EQ(Text(17, 1, 80),
                  std::string(static_cast<std::size_t>(c.column - 1), ' ') + question +
                      std::string(80 - static_cast<std::size_t>(c.column) + 1 - question.size() - 1, ' ') + ".");
        EXPECT_EQ(Attr(17, c.column), kPrompt);
    }
    // An empty callsign writes nothing over the picture.
    EXPECT_EQ(Text(10, 22, 3), "...");
}

TEST_F(ContactEntryTest, HeaderCommandsChangeTheHeaderAndTheCurrentSlotOnly) {
    Header().Contact("DL1ABC");
    // The commands come while slot 2 is open. On row 8 each value is written over the one before
    // without a wipe: 7 over 14.205 reads 74.205, CW over SSB reads CWB, and the new date keeps
    // the last three characters of the old one.
    Line("D").Line("1-5-90").Line("f").Line("7").Line("M");
    const int atMode = Snap();
    Line("CW").Line("D").Line("2-5-90");
    const int backAtCallsign = Snap();
    Contact("OK1XX");
    RunDry();

    // Slot 1 was accepted before the commands, so it must keep the values it was worked with.
    EXPECT_EQ(batch.slot(1).date, "03-III-89");
    EXPECT_EQ(batch.slot(1).frequency, "14.205");
    EXPECT_EQ(batch.slot(1).mode, "SSB");
    EXPECT_EQ(batch.slot(2).callsign, "OK1XX");
    EXPECT_EQ(batch.slot(2).date, "2-5-90");
    EXPECT_EQ(batch.slot(2).frequency, "7");
    EXPECT_EQ(batch.slot(2).mode, "CW");
    // Slot 3 is filled from the header after the second contact, which shows that the commands
    // changed the header as well as the open slot.
    EXPECT_EQ(batch.slot(3).date, "2-5-90");
    EXPECT_EQ(batch.header.frequency, "7");
    EXPECT_EQ(batch.currentSlot, 3);

    // Shorter values leave the tails of the longer old ones.
    EXPECT_EQ(Text(8, 23, 36), "2-5-90-89.........74.205........CWB.");
    EXPECT_EQ(Text(Shot(atMode), 17, 23, 34), "Please Enter The Mode of The QSO: ");
    // The legend stays up through the commands.
    const Screen& back = Shot(backAtCallsign);
    EXPECT_EQ(Text(back, 19, 6, 18), "<D> TO CHANGE DATE");
    EXPECT_EQ(Text(back, 21, 29, 19), "<P> TO PRINT LABELS");
    EXPECT_EQ(Text(back, 17, 1, 80), std::string(14, ' ') + kCallsignQuestion + std::string(18, ' ') + ".");
    EXPECT_EQ(batch.slot(2).callsign, "OK1XX");
}

TEST_F(ContactEntryTest, LongCallsignsMoveTheirQuestionByTheFitRule) {
    const std::string time = "Enter The Time (UTC) of Your Contact With ";
    const std::string report = "What Was ";
    auto calls = [](std::size_t length) { return std::string(length, 'C'); };
    struct Case {
        std::size_t length;
        bool atReport;
        std::string row17;  // from the question's column
        std::string row18;  // from column 1
    };
    // A callsign moves to the next row as a whole when it does not fit. The time question starts
    // in column 12 and has 42 characters before the callsign, which leaves columns 54 to 80: 27
    // characters fit and 28 move. The report question leaves columns 29 to 80, so 52 fit and 53
    // move. What follows the callsign wraps separately.
    const Case cases[] = {
        {4, false, time + "CCCC: ? ", ""},
        {27, false, time + calls(27), ": ? "},
        {28, false, time, calls(28) + ": ? "},
        {52, true, report + calls(52), "'s Report: ? "},
        {53, true, report, calls(53) + "'s Report: ? "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        io.keys.clear();
        Header().Line(calls(c.length));
        // The report question comes one answer later, after a time has been given.
        if (c.atReport) Line("1200");
        RunDry();
        const std::size_t column = c.atReport ? 20 : 12;
        std::string row17 = std::string(column - 1, ' ') + c.row17;
        // Cuts or pads the expected row to 79 columns. Column 80 is left out because it holds the
        // picture's dot in some cases and the end of the callsign in others.
        row17.resize(79, ' ');
        EXPECT_EQ(Text(17, 1, 79), row17);
        EXPECT_EQ(Text(18, 1, c.row18.size()), c.row18);
        // The cursor confirms where the question ended, also for the short callsign, whose
        // comparison of row 18 is empty.
        EXPECT_EQ(screen().cursorRow(), c.row18.empty() ? 17 : 18);
    }
}

TEST_F(ContactEntryTest, RefusedCallsignIsAskedAgainTwoRowsLower) {
    // The comma makes the answer invalid for a question that takes one value, so nothing of it
    // reaches the slot or the echo on row 10.
    Header().Line("DL1ABC, G4XYZ");
    const int refused = Snap();
    Line("DL1ABC");
    RunDry();

    const Screen& again = Shot(refused);
    EXPECT_EQ(Text(again, 17, 15, 60), kCallsignQuestion + "DL1ABC, G4XYZ");
    EXPECT_EQ(Text(again, 18, 1, 3), "...");
    EXPECT_EQ(Text(again, 19, 1, 15), "Redo from start");
    // The second attempt shows just a question mark and a blank, without the question's words.
    EXPECT_EQ(Text(again, 20, 1, 3), "? .");
    EXPECT_EQ(batch.slot(1).callsign, "DL1ABC");
    // Rows 17, 19 and 21 are wiped once the callsign is taken; row 20 stays.
    EXPECT_EQ(Text(19, 1, 80), std::string(79, ' ') + ".");
    EXPECT_EQ(Text(20, 1, 9), "? DL1ABC.");
    EXPECT_EQ(Text(10, 23, 6), "DL1ABC");
}

TEST_F(ContactEntryTest, PrintCommandEndsTheBatchAtItsSlot) {
    struct Case {
        int contacts;
        const char* answer;
    };
    // Printing is allowed at the first callsign question too, with no contact entered, and the
    // letter works in either case.
    for (const Case& c : {Case{7, "P"}, Case{0, "p"}}) {
        SCOPED_TRACE(c.contacts);
        io.keys.clear();
        Header();
        for (int n = 1; n <= c.contacts; ++n) Contact("DL" + std::to_string(n) + "AA");
        Line(c.answer);
        EXPECT_EQ(Run(), EntryOutcome::PrintLabels);
        EXPECT_EQ(batch.currentSlot, c.contacts + 1);
        // The command letter is stored as the callsign of the open slot before it is recognised.
        // The slot that currentSlot points to is therefore not a contact, and the contacts are
        // those in the slots before it.
        EXPECT_EQ(batch.current().callsign, c.answer);
        if (c.contacts > 0) {
            EXPECT_EQ(batch.slot(c.contacts).callsign, "DL" + std::to_string(c.contacts) + "AA");
        }
        // No key is left, so the screen returned right at the command without waiting for more.
        EXPECT_TRUE(io.keys.empty());
    }
}

TEST_F(ContactEntryTest, FiftiethContactLeadsToTheBatchFullPrompt) {
    struct Case {
        const char* answer;
        EntryOutcome outcome;
    };
    // Only a capital N as the whole answer leads to the menu, after blanks and enclosing quotes
    // are removed. Anything else prints, including a small n, unlike the command letters at the
    // callsign question.
    const Case cases[] = {
        {"N", EntryOutcome::MainMenu},     {"  N  ", EntryOutcome::MainMenu}, {"\"N\"", EntryOutcome::MainMenu},
        {"n", EntryOutcome::PrintLabels},  {"", EntryOutcome::PrintLabels},   {"Y", EntryOutcome::PrintLabels},
        {"NO", EntryOutcome::PrintLabels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        io.keys.clear();
        Header();
        for (int n = 1; n <= ContactBatch::kSlots; ++n) Contact("K" + std::to_string(n));
        const int atPrompt = Snap();
        Line(c.answer);
        EXPECT_EQ(Run(), c.outcome);
        // After the last slot the number stands one past the end, at 51, so no slot belongs to it.
        EXPECT_EQ(batch.currentSlot, 51);
        EXPECT_EQ(batch.slot(1).callsign, "K1");
        EXPECT_EQ(batch.slot(50).callsign, "K50");
        EXPECT_TRUE(io.keys.empty());

        // Loaded over the entry screen: the picture covers row 1 only.
        const Screen& full = Shot(atPrompt);
        EXPECT_EQ(Text(full, 1, 1, 80), std::string(80, '6'));
        // The shading of the fiftieth contact is still there, which shows that the screen was not
        // cleared before this picture was loaded.
        EXPECT_EQ(full.At(10, 23).attr, kAccepted);
        EXPECT_EQ(Text(full, 20, 33, 15), "CONTINUE Y/N ?.");
        EXPECT_EQ(full.At(20, 33).attr, kPrompt);
        // The prompt has 14 characters from column 33, so the answer starts at column 47.
        EXPECT_EQ(full.cursorColumn(), 47);
    }
}

TEST_F(ContactEntryTest, NextBatchAsksTheHeaderAgainAndStartsAtSlotOne) {
    Header();
    // Twelve contacts leave the slot number at 13, well away from where the next batch has to
    // begin.
    for (int n = 1; n <= 12; ++n) Contact("OLD" + std::to_string(n));
    Line("P");
    ASSERT_EQ(Run(), EntryOutcome::PrintLabels);

    dir.Write(pictures::kContactEntry, Picture(40, ','));  // row 1 only: the clear shows below it
    Line("10-IV-89");
    const int atFrequency = Snap();
    Line("21.3").Line("CW").Contact("NEW1").Line("p");
    ASSERT_EQ(Run(), EntryOutcome::PrintLabels);

    // The smaller picture does not reach row 10, so blanks there instead of the old shade blocks
    // come from clearing the screen at the start of a batch.
    EXPECT_EQ(Text(Shot(atFrequency), 10, 1, 80), std::string(80, ' '));
    EXPECT_EQ(Text(Shot(atFrequency), 8, 23, 9), "10-IV-89 ");
    // The slot number starts again at 1 and had moved to 2 when printing was asked for, whatever
    // the first batch left in the slots.
    EXPECT_EQ(batch.currentSlot, 2);
    EXPECT_EQ(batch.slot(1).callsign, "NEW1");
    EXPECT_EQ(batch.slot(1).date, "10-IV-89");
    EXPECT_EQ(batch.slot(1).mode, "CW");
    // The command letter has replaced OLD2 in this slot, and the header values are those of the
    // new batch.
    EXPECT_EQ(batch.slot(2).callsign, "p");
    EXPECT_EQ(batch.slot(2).frequency, "21.3");
}

TEST_F(ContactEntryTest, MissingPicturesFailAsFilesNotFound) {
    dir.Remove(pictures::kContactEntry);
    try {
        // No keys are queued, so the failure has to come before the first question. A screen that
        // got as far as asking would throw ScriptEnded, which is not caught here.
        Run();
        ADD_FAILURE() << "the entry screen started without its picture";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "File not found");
    }

    dir.Write(pictures::kContactEntry, Picture(2000, '.'));
    dir.Remove(pictures::kBatchFull);
    Header();
    // The second picture is not loaded until the last slot is filled, so its absence shows only
    // after fifty contacts.
    for (int n = 1; n <= ContactBatch::kSlots; ++n) Contact("K" + std::to_string(n));
    try {
        Run();
        ADD_FAILURE() << "the batch-full prompt came without its picture";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "File not found");
    }
    // The fiftieth contact was counted before the load failed, so the entries already made are
    // still in the batch.
    EXPECT_EQ(batch.currentSlot, 51);
}

}  // namespace
}  // namespace qsl
