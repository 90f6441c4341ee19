// SPDX-License-Identifier: GPL-3.0-or-later
// The labels composed once, in UTF-8, from the records of a run: qslprint's
// own records, which keep what was typed, and any other log's.

#include "label_run/compose.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adif/code_page.h"
#include "journal/contact_adif.h"
#include "support/tom_profile.h"

namespace qsl {
namespace {

using test::TomProfile;

// The texts of a label's lines.
std::vector<std::string> Lines(const LabelText& text) {
    std::vector<std::string> lines;
    for (const LabelLine& line : text.lines) lines.push_back(line.text);
    return lines;
}

std::vector<std::string> OnlyLabel(const std::vector<adif::Record>& records, const StationProfile& profile,
                                   const LabelOptions& options = {}) {
    const LabelSet set = Compose(records, profile, options);
    EXPECT_EQ(set.labels.size(), 1u);
    return set.labels.empty() ? std::vector<std::string>{} : Lines(set.labels.front().text);
}

ContactRecord Contact(std::string callsign, std::string date, std::string frequency, std::string mode, std::string time,
                      std::string report, CardRequest card = CardRequest::Please) {
    return {std::move(callsign), std::move(frequency),
            std::move(mode),     std::move(date),
            std::move(time),     {},
            std::move(report),   card};
}

// The label of a typed contact (its texts in code page 437), as qslprint
// lays it out, in UTF-8.
std::vector<std::string> TypedLabel(const ContactRecord& c, const StationProfile& p) {
    const auto utf8 = [](const std::string& cp437) { return adif::Cp437ToUtf8(cp437); };
    return {
        utf8("* *  " + c.callsign + "  * *"),
        utf8(p.confirmPhrase + c.mode + p.contactOnPhrase + c.frequency + p.mhzOfPhrase),
        utf8(c.date + p.atPhrase + c.time + p.reportPhrase + c.report),
        utf8("Rig - " + p.rigInfo + " " + p.antennaInfo),
        utf8(ClosingPhrase(p, c.card) + p.firstName + ", " + p.ownCall),
    };
}

adif::Record Logged(const char* call, const char* date, const char* time, const char* frequency = "14.074",
                    bool thanks = false) {
    adif::Record record;
    record.Set("CALL", call);
    if (*date != '\0') record.Set("QSO_DATE", date);
    if (*time != '\0') record.Set("TIME_ON", time);
    if (*frequency != '\0') record.Set("FREQ", frequency);
    record.Set("BAND", "20m");
    record.Set("MODE", "FT8");
    record.Set("RST_SENT", "-10");
    if (thanks) record.Set("QSL_RCVD", "Y");
    return record;
}

TEST(Compose, TheWorkedExampleIsFiveLinesUnderItsHeading) {
    const StationProfile profile = TomProfile();
    const adif::Record record =
        ContactToRecord(Contact("Q1XYZ", "03-III-89", "14.205", "SSB", "1423", "59"), profile, 2026);
    const LabelSet set = Compose({record}, profile, {});
    ASSERT_EQ(set.labels.size(), 1u);
    const LabelText& label = set.labels[0].text;
    EXPECT_EQ(Lines(label), (std::vector<std::string>{
                                "* *  Q1XYZ  * *",
                                "Confirming our two way SSB contact on 14.205 MHz. of",
                                "03-III-89 at 1423 UTC.  Your signals were RST 59",
                                "Rig - 100 W transceiver 3-element beam",
                                "Please QSL - Thanks and 73! de Tom, Q9ABC",
                            }));
    for (std::size_t at = 0; at < label.lines.size(); ++at)
        EXPECT_EQ(label.lines[at].style, at == 0 ? LineStyle::Heading : LineStyle::Body);
    // The pieces are the strip's items: phrases and values apart.
    EXPECT_EQ(label.lines[0].Pieces(), (std::vector<std::string_view>{"* *  ", "Q1XYZ", "  * *"}));
    EXPECT_EQ(label.lines[1].Pieces(),
              (std::vector<std::string_view>{"Confirming our two way ", "SSB", " contact on ", "14.205", " MHz. of"}));
    EXPECT_EQ(set.contacts, (std::vector<std::vector<std::size_t>>{{0}}));
}

TEST(Compose, PiecesOfALineBuiltOtherwise) {
    struct Case {
        LabelLine line;
        std::vector<std::string_view> pieces;
    };
    LabelLine appended;
    appended.Append("");
    appended.Append("ab");
    appended.Append("");
    LabelLine grown = appended;
    grown.text += "cd";  // added without Append: a piece of its own
    const Case cases[] = {
        {LabelLine{LineStyle::Body, "one piece"}, {"one piece"}},
        {LabelLine{LineStyle::Body, ""}, {""}},
        {appended, {"", "ab", ""}},
        {grown, {"", "ab", "", "cd"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line.Pieces(), c.pieces) << c.line.text;
}

// Whatever was typed, the label printed from qslprint's record is the label
// of the contact as typed; the station is the one of that day, and the
// card the key that was pressed, also when both phrases read the same.
TEST(Compose, TheLabelOfQslprintsRecordIsTheTypedContacts) {
    StationProfile profile = TomProfile();
    profile.firstName = "J\x81rgen";          // u with diaeresis, in code page 437
    profile.rigInfo = "100 W \xe0 la carte";  // alpha: no letter of ASCII
    const std::vector<ContactRecord> contacts = {
        Contact("Q1XYZ", "03-III-89", "14.205", "SSB", "1423", "59"),
        Contact("", "", "", "", "", "", CardRequest::Thanks),
        Contact("F\x82lix <EOR>", "last tuesday", "about 20 m", "SSB/CW", "noonish",
                "5\xfe"
                "9"),
        Contact("OE3\x8eX", "03-III-89", "14.205", "SSB", "1423", "59\x81"),
    };
    for (const ContactRecord& contact : contacts) {
        SCOPED_TRACE(contact.callsign);
        const adif::File back = adif::Read(adif::FormatRecord(ContactToRecord(contact, profile, 2026)));
        ASSERT_EQ(back.records.size(), 1u);
        // Printed again under another profile: the record's station still.
        EXPECT_EQ(OnlyLabel(back.records, TomProfile()), TypedLabel(contact, profile));
    }
    StationProfile same = TomProfile();
    same.thanksPhrase = same.pleasePhrase;
    const adif::Record thanks = ContactToRecord(Contact("Q1XYZ", "", "", "", "", "", CardRequest::Thanks), same, 2026);
    EXPECT_EQ(OnlyLabel({thanks}, TomProfile()).back(), "Thanks for the QSL!  73 de Tom, Q9ABC");
}

// qslprint's own fields hold the typed text with the pictures of its
// control bytes; a file that anyone may have written must not put into a
// label a character that the keyboard could not: a printer takes it as a
// command.
TEST(Compose, TypedFieldsGiveOnlyWhatATypedLineCanHold) {
    const std::pair<const char*, const char*> cases[] = {
        {"\u2190[2JW1", " [2JW1"},                                             // ESC [ 2 J: erase the display
        {"\u2190@", " @"},                                                     // ESC @: printer reset
        {"\u266b\u263c\u2195", " \u263c "},                                    // SO, SI, DC2: SI can be typed (Ctrl+O)
        {"W\u25d9W", "W W"},                                                   // a line feed: a line more on the label
        {"\u2640\u25d8\u266a\u2302", "    "},                                  // FF, BS, CR and DEL
        {"\x1b@\x7f\r\n", " @   "},                                            // the same bytes written raw
        {"\u263a\u2666\u2191\u2192", "\u263a\u2666\u2191\u2192"},              // control codes taken as characters
        {"F\u00e9lix \u2593", "F\u00e9lix \u2593"},                            // code page 437's letters and blocks
        {"\u0141ukasz \u0396\u03b5\u03c0", "\u0141ukasz \u0396\u03b5\u03c0"},  // and beyond it
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        adif::Record record;
        record.Set(kTypedCall, value);
        record.Set(kTypedMode, value);
        EXPECT_EQ(OnlyLabel({record}, TomProfile())[0], std::string("* *  ") + expected + "  * *");
        EXPECT_EQ(OnlyLabel({record}, TomProfile())[1].substr(23, std::string(expected).size()), expected);
    }
}

// A record of another log: the ADIF fields written as a ham reads them, in
// UTF-8 whatever the log wrote (UTF-8, else ISO 8859-1).
TEST(Compose, ALabelFromAnotherLogsRecord) {
    const adif::File file = adif::Read(
        "<call:5>Q1XYZ <qso_date:8>20261221 <time_on:6>183015 <freq:9>14.075123 <mode:3>FT8 <rst_sent:3>-10 <eor>\n"
        "<CALL:4>Q2AB <FREQ:3>7.1 <MODE:4>MFSK <SUBMODE:3>FT4 <QSL_RCVD:1>Y <EOR>\n");
    ASSERT_EQ(file.records.size(), 2u);
    const LabelSet set = Compose(file.records, TomProfile(), {});
    ASSERT_EQ(set.labels.size(), 2u);
    EXPECT_EQ(Lines(set.labels[0].text),
              TypedLabel(Contact("Q1XYZ", "21-DEC-2026", "14.075", "FT8", "1830", "-10"), TomProfile()));
    EXPECT_EQ(Lines(set.labels[1].text),
              TypedLabel(Contact("Q2AB", "", "7.100", "FT4", "", "", CardRequest::Thanks), TomProfile()));

    struct Case {
        const char* value;
        const char* shown;
    };
    for (const Case c : {Case{"\xc5\x81ukasz", "\u0141ukasz"}, Case{"K\xe4stchen", "K\u00e4stchen"},
                         Case{"a\r\nb\tc", "a  b c"}, Case{"\u00b6\u00a7", "??"}}) {
        EXPECT_EQ(LogText(c.value), c.shown) << c.value;
    }
}

TEST(Compose, TheDateInTheFormatAsked) {
    const std::pair<const char*, const char*> formats[] = {
        {"DD-MON-YYYY", "21-DEC-2026"}, {"DD-ROMAN-YY", "21-XII-26"},     {"YYYY-MM-DD", "2026-12-21"},
        {"DD.MM.YYYY", "21.12.2026"},   {"MON DD, YYYY", "DEC 21, 2026"},
    };
    for (const auto& [format, date] : formats) EXPECT_EQ(FormatDate({2026, 12, 21}, format), date) << format;

    LabelOptions options;
    options.dateFormat = "YYYY-MM-DD";
    EXPECT_EQ(OnlyLabel({Logged("Q1XYZ", "20261220", "1830")}, TomProfile(), options)[2],
              "2026-12-20 at 1830 UTC.  Your signals were RST -10");
    // qslprint's record keeps the date as typed, unless asked otherwise.
    const adif::Record typed =
        ContactToRecord(Contact("Q1XYZ", "03-III-89", "14.205", "SSB", "1423", "59"), TomProfile(), 2026);
    EXPECT_EQ(OnlyLabel({typed}, TomProfile(), options)[2].substr(0, 9), "03-III-89");
    options.reformatDate = true;
    EXPECT_EQ(OnlyLabel({typed}, TomProfile(), options)[2].substr(0, 10), "1989-03-03");
}

// A label printed from a record shows the station of that day: the
// record's own name, call, rig and antenna, and the profile's for those it
// lacks or holds empty. The phrases are always the profile's.
TEST(Compose, TheStationOfARecordIsItsOwnWhereItSays) {
    adif::Record own = Logged("Q1XYZ", "20261220", "1830");
    for (const auto& [name, value] : {std::pair{"MY_NAME", "\xc5\x81ukasz"}, std::pair{"STATION_CALLSIGN", "Q9ABC/P"},
                                      std::pair{"MY_RIG", "K\xc3\xa4stchen 5 W"}, std::pair{"MY_ANTENNA", "Dipole"}})
        own.Set(name, value);
    std::vector<std::string> lines = OnlyLabel({own}, TomProfile());
    EXPECT_EQ(lines[3], "Rig - K\u00e4stchen 5 W Dipole");
    EXPECT_EQ(lines[4], "Please QSL - Thanks and 73! de \u0141ukasz, Q9ABC/P");

    adif::Record some = Logged("Q1XYZ", "20261220", "1830");
    some.Set("MY_RIG", "");
    some.Set("my_antenna", "GP");
    lines = OnlyLabel({some}, TomProfile());
    EXPECT_EQ(lines[3], "Rig - 100 W transceiver GP");
    EXPECT_EQ(lines[4], "Please QSL - Thanks and 73! de Tom, Q9ABC");
}

TEST(Compose, AStationsContactsShareOneLabelAsATable) {
    const std::vector<adif::Record> records = {
        Logged("Q1XYZ", "20261220", "1830", "14.074", true), Logged("Q2AB", "20261220", "1900"),
        Logged("q1xyz", "20261221", "0715", "7.074", true), Logged("Q1XYZ", "20261222", "0800", "", true)};
    LabelOptions options;
    options.group = true;
    const LabelSet set = Compose(records, TomProfile(), options);
    ASSERT_EQ(set.labels.size(), 2u);
    EXPECT_EQ(set.contacts, (std::vector<std::vector<std::size_t>>{{0, 2, 3}, {1}}));

    const Label& grouped = set.labels[0];
    EXPECT_EQ(Lines(grouped.text), (std::vector<std::string>{"* *  Q1XYZ  * *", "Confirming our two way contacts:"}));
    EXPECT_EQ(grouped.text.lines[0].style, LineStyle::Heading);
    // A contact without a frequency: the column shows every contact's band.
    EXPECT_EQ(grouped.table.columns, (std::vector<std::string>{"Date", "UTC", "Band", "Mode", "RST"}));
    EXPECT_EQ(grouped.table.rows,
              (std::vector<std::vector<std::string>>{{"20-DEC-2026", "1830", "20m", "FT8", "-10"},
                                                     {"21-DEC-2026", "0715", "20m", "FT8", "-10"},
                                                     {"22-DEC-2026", "0800", "20m", "FT8", "-10"}}));
    // Every contact of the group thanks for a card: the label thanks.
    EXPECT_EQ(Lines(grouped.closing), (std::vector<std::string>{"Rig - 100 W transceiver 3-element beam",
                                                                "Thanks for the QSL!  73 de Tom, Q9ABC"}));

    const Label& single = set.labels[1];
    EXPECT_EQ(single.table.columns[2], "MHz");
    EXPECT_EQ(single.table.rows,
              (std::vector<std::vector<std::string>>{{"20-DEC-2026", "1900", "14.074", "FT8", "-10"}}));
    EXPECT_EQ(single.closing.lines[1].text, "Please QSL - Thanks and 73! de Tom, Q9ABC");

    // A card still to come from one contact of the station asks for it.
    const LabelSet mixed =
        Compose({Logged("Q1XYZ", "20261220", "1830", "14.074", true), Logged("Q1XYZ", "20261221", "1830")},
                TomProfile(), options);
    ASSERT_EQ(mixed.labels.size(), 1u);
    EXPECT_EQ(mixed.labels[0].closing.lines[1].text, "Please QSL - Thanks and 73! de Tom, Q9ABC");
}

// The table layout: the callsign alone, "Confirming our QSO", the contact as
// a row, the closing and the signature, which takes the phrase's "de".
TEST(Compose, TheTableLayoutSetsTheCallsignOverARowOfTheContact) {
    LabelOptions options;
    options.design.layout = sheets::Layout::Table;
    const adif::Record typed =
        ContactToRecord(Contact("Q1XYZ", "03-III-89", "14.205", "SSB", "1423", "59"), TomProfile(), 2026);
    const LabelSet set = Compose({typed, Logged("Q2AB", "20261220", "1830", "", true)}, TomProfile(), options);
    ASSERT_EQ(set.labels.size(), 2u);
    const Label& label = set.labels[0];
    ASSERT_EQ(label.text.lines.size(), 2u);
    EXPECT_EQ(label.text.lines[0].style, LineStyle::Heading);
    EXPECT_EQ(Lines(label.text), (std::vector<std::string>{"Q1XYZ", "Confirming our QSO"}));
    EXPECT_EQ(label.table.columns, (std::vector<std::string>{"Date", "UTC", "MHz", "Mode", "RST"}));
    EXPECT_EQ(label.table.rows, (std::vector<std::vector<std::string>>{{"03-III-89", "1423", "14.205", "SSB", "59"}}));
    EXPECT_EQ(Lines(label.closing), (std::vector<std::string>{"Please QSL - Thanks and 73!", "de Tom, Q9ABC"}));
    // Without FREQ, the band; a card received, the thanks.
    EXPECT_EQ(set.labels[1].table.columns[2], "Band");
    EXPECT_EQ(set.labels[1].table.rows[0][2], "20m");
    EXPECT_EQ(Lines(set.labels[1].closing), (std::vector<std::string>{"Thanks for the QSL!  73", "de Tom, Q9ABC"}));

    // The profile's own phrases stand as they are written.
    StationProfile own = TomProfile();
    own.confirmPhrase = "Wir best\x84tigen unser QSO ";  // code page 437, as INFO.DTA holds it
    own.pleasePhrase = "Bitte QSL, ";
    own.thanksPhrase = "Danke, 73 DE ";
    const LabelSet mine = Compose({Logged("Q1XYZ", "20261220", "1830")}, own, options);
    EXPECT_EQ(mine.labels[0].text.lines[1].text, "Wir best\u00E4tigen unser QSO");
    EXPECT_EQ(Lines(mine.labels[0].closing), (std::vector<std::string>{"Bitte QSL,", "Tom, Q9ABC"}));
    const LabelSet thanked = Compose({Logged("Q1XYZ", "20261220", "1830", "14.074", true)}, own, options);
    EXPECT_EQ(Lines(thanked.labels[0].closing), (std::vector<std::string>{"Danke, 73", "DE Tom, Q9ABC"}));

    // Grouped: one label a station, a row a contact.
    options.group = true;
    const LabelSet grouped = Compose(
        {Logged("Q1XYZ", "20261220", "1830"), Logged("Q2AB", "20261220", "1900"), Logged("q1xyz", "20261221", "0715")},
        TomProfile(), options);
    ASSERT_EQ(grouped.labels.size(), 2u);
    EXPECT_EQ(grouped.contacts[0], (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(grouped.labels[0].text.lines[1].text, "Confirming our QSOs");
    EXPECT_EQ(grouped.labels[0].table.rows.size(), 2u);
}

// Each field a ham may choose reaches the label when chosen, and none when
// not; a column or line is left out when no contact of the label has it.
TEST(Compose, EveryChosenFieldIsOnTheTableLabel) {
    adif::Record record = Logged("DL0ABC", "20261204", "0930", "7.074");
    record.Set("BAND", "40m");
    record.Set("QSL_VIA", "K10AB");
    record.Set("GRIDSQUARE", "JO62QM");
    record.Set("SAT_NAME", "AO-91");
    record.Set("PROP_MODE", "SAT");
    record.Set("QSLMSG", "TNX FB QSO");
    record.Set("STATION_CALLSIGN", "Q9ABC/P");
    record.Set("OPERATOR", "Q9XY0");
    record.Set("MY_GRIDSQUARE", "JN58");
    record.Set("MY_SOTA_REF", "DL/AL-001");
    record.Set("MY_POTA_REF", "DE-0001");
    record.Set("MY_IOTA", "EU-001");
    record.Set("MY_WWFF_REF", "DLFF-0001");
    LabelOptions options;
    options.design.layout = sheets::Layout::Table;

    const Label plain = Compose({record}, TomProfile(), options).labels.at(0);
    EXPECT_EQ(Lines(plain.text), (std::vector<std::string>{"DL0ABC", "Confirming our QSO"}));
    EXPECT_EQ(plain.table.columns, (std::vector<std::string>{"Date", "UTC", "MHz", "Mode", "RST"}));
    EXPECT_EQ(Lines(plain.closing), (std::vector<std::string>{"Please QSL - Thanks and 73!", "de Tom, Q9ABC/P"}));

    std::string unknown;
    options.design.fields = *sheets::ParseFields(
        "band, via, my-grid, my-sota, my-pota, my-iota, my-wwff, grid, satellite, qslmsg, operator, rig, slashed-zero",
        unknown);
    const Label chosen = Compose({record}, TomProfile(), options).labels.at(0);
    EXPECT_EQ(Lines(chosen.text), (std::vector<std::string>{"DL\u00D8ABC", "via K1\u00D8AB", "Confirming our QSO"}));
    EXPECT_EQ(chosen.table.columns, (std::vector<std::string>{"Date", "UTC", "Band", "Mode", "RST", "Grid", "Sat"}));
    EXPECT_EQ(chosen.table.rows,
              (std::vector<std::vector<std::string>>{{"04-DEC-2026", "0930", "40m", "FT8", "-10", "JO62QM", "AO-91"}}));
    EXPECT_EQ(Lines(chosen.closing), (std::vector<std::string>{
                                         "Rig - 100 W transceiver 3-element beam",
                                         "TNX FB QSO",
                                         "Please QSL - Thanks and 73!",
                                         "de Tom, Q9ABC/P (op. Q9XY\u00D8)",
                                         "Grid JN58, SOTA DL/AL-001, POTA DE-0001, IOTA EU-001, WWFF DLFF-0001",
                                     }));

    // A record without them: no column, no line, no operator that is the own call.
    adif::Record bare = Logged("Q1XYZ", "20261204", "0930");
    bare.Set("PROP_MODE", "SAT");
    bare.Set("OPERATOR", "q9abc");
    const Label without = Compose({bare}, TomProfile(), options).labels.at(0);
    EXPECT_EQ(Lines(without.text), (std::vector<std::string>{"Q1XYZ", "Confirming our QSO"}));
    EXPECT_EQ(without.table.columns, (std::vector<std::string>{"Date", "UTC", "Band", "Mode", "RST", "Sat"}));
    EXPECT_EQ(without.table.rows[0].back(), "SAT");
    EXPECT_EQ(Lines(without.closing).back(), "de Tom, Q9ABC");
}

TEST(Compose, AContactIsNamedByItsCallDateAndTime) {
    EXPECT_EQ(ContactName(Logged("Q1XYZ", "20261220", "183015")), "Q1XYZ 2026-12-20 1830");
    EXPECT_EQ(ContactName(Logged("Q1XYZ", "", "")), "Q1XYZ");
}

}  // namespace
}  // namespace qsl
