// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif's labels on pages: the order of the records and the labels they
// make, one a contact or one a station worked.

#include "qsladif/page_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tom_profile.h"

namespace qsl::qsladif {
namespace {

// An empty date, time or frequency leaves its field out of the record instead of setting it empty.
// BAND is 20m whatever the frequency, so a contact on 7.074 still shows 20m in a Band column. With
// `thanks` the record has QSL_RCVD Y, which the closing line of a label depends on.
adif::Record Contact(const char* call, const char* date, const char* time, const char* frequency = "14.074",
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

// The call keeps its letter case, which tells q1aa from Q1AA in the expected orders; a record
// without a date ends in a bare "@".
std::vector<std::string> Calls(const std::vector<adif::Record>& records) {
    std::vector<std::string> calls;
    for (const adif::Record& record : records) calls.push_back(record.Get("CALL") + "@" + record.Get("QSO_DATE"));
    return calls;
}

TEST(PageLabels, RecordsByCallOrByDateOrAsLogged) {
    const std::vector<adif::Record> logged = {Contact("Q2BB", "20261220", "1830"), Contact("q1aa", "20261221", "0900"),
                                              Contact("Q3CC", "", ""), Contact("Q1AA", "20261219", "2359"),
                                              Contact("Q2BB", "20261219", "0001")};
    std::vector<adif::Record> records = logged;
    SortRecords(records, SortOrder::Log);
    EXPECT_EQ(Calls(records), Calls(logged));
    SortRecords(records, SortOrder::Call);
    // Letter case does not count: Q1AA and q1aa stand together, the earlier date first, although
    // the log has them the other way round.
    EXPECT_EQ(Calls(records),
              (std::vector<std::string>{"Q1AA@20261219", "q1aa@20261221", "Q2BB@20261219", "Q2BB@20261220", "Q3CC@"}));
    // Back to the log's order, so that the sort by date does not start from records already sorted
    // by call.
    records = logged;
    SortRecords(records, SortOrder::Date);
    // Two contacts share 20261219, and the time decides: Q2BB at 0001 comes before Q1AA at 2359,
    // against the order of the calls. The record without a date goes last.
    EXPECT_EQ(Calls(records),
              (std::vector<std::string>{"Q2BB@20261219", "Q1AA@20261219", "Q2BB@20261220", "q1aa@20261221", "Q3CC@"}));
}

TEST(PageLabels, EachContactHasTheLinesOfTheStripsLabel) {
    const PageLabels labels = LabelEach({Contact("Q1XYZ", "20261220", "1830")}, test::TomProfile(), {});
    ASSERT_EQ(labels.labels.size(), 1u);
    const std::vector<LabelLine>& lines = labels.labels[0].text.lines;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "* *  Q1XYZ  * *");
    EXPECT_EQ(lines[1].text, "Confirming our two way FT8 contact on 14.074 MHz. of");
    EXPECT_EQ(lines[2].text, "20-DEC-2026 at 1830 UTC.  Your signals were RST -10");
    EXPECT_TRUE(labels.labels[0].table.rows.empty());
    // `contacts` holds, for each label, the indexes of the records it covers; here label 0 covers
    // record 0.
    EXPECT_EQ(labels.contacts, (std::vector<std::vector<std::size_t>>{{0}}));
}

TEST(PageLabels, AStationsContactsShareOneLabelAsATable) {
    // Records 0, 2 and 3 are one station despite the lower-case q1xyz and the Q2AB contact between
    // them. The last has no frequency, which settles the column for the whole table.
    const std::vector<adif::Record> records = {
        Contact("Q1XYZ", "20261220", "1830", "14.074", true), Contact("Q2AB", "20261220", "1900"),
        Contact("q1xyz", "20261221", "0715", "7.074", true), Contact("Q1XYZ", "20261222", "0800", "", true)};
    const PageLabels labels = LabelEachStation(records, test::TomProfile(), {});
    ASSERT_EQ(labels.labels.size(), 2u);
    // The labels follow the first contact of each station, and the indexes within a label keep the
    // order of the records.
    EXPECT_EQ(labels.contacts, (std::vector<std::vector<std::size_t>>{{0, 2, 3}, {1}}));

    const sheets::PageLabel& grouped = labels.labels[0];
    ASSERT_EQ(grouped.text.lines.size(), 2u);
    EXPECT_EQ(grouped.text.lines[0].text, "* *  Q1XYZ  * *");
    EXPECT_EQ(grouped.text.lines[0].style, LineStyle::Heading);
    EXPECT_EQ(grouped.text.lines[1].text, "Confirming our two way contacts:");
    // A contact without a frequency: the column shows every contact's band.
    EXPECT_EQ(grouped.table.columns, (std::vector<std::string>{"Date", "UTC", "Band", "Mode", "RST"}));
    // The second row is the contact on 7.074: it reads 20m because the cell comes from BAND, not
    // from the frequency.
    EXPECT_EQ(grouped.table.rows,
              (std::vector<std::vector<std::string>>{{"20-DEC-2026", "1830", "20m", "FT8", "-10"},
                                                     {"21-DEC-2026", "0715", "20m", "FT8", "-10"},
                                                     {"22-DEC-2026", "0800", "20m", "FT8", "-10"}}));
    ASSERT_EQ(grouped.closing.lines.size(), 2u);
    EXPECT_EQ(grouped.closing.lines[0].text, "Rig - 100 W transceiver 3-element beam");
    // Every contact of the group thanks for a card: the label thanks.
    EXPECT_EQ(grouped.closing.lines[1].text, "Thanks for the QSL!  73 de Tom, Q9ABC");

    // A station with one contact gets a table as well, of one row. Its only contact has a
    // frequency, so the third column is MHz here while the other label shows Band.
    const sheets::PageLabel& single = labels.labels[1];
    EXPECT_EQ(single.table.columns[2], "MHz");
    EXPECT_EQ(single.table.rows,
              (std::vector<std::vector<std::string>>{{"20-DEC-2026", "1900", "14.074", "FT8", "-10"}}));
    // This contact was made without `thanks`, so its label asks for a card.
    EXPECT_EQ(single.closing.lines[1].text, "Please QSL - Thanks and 73! de Tom, Q9ABC");
}

// A card still to come from one contact of the station asks for it.
TEST(PageLabels, AGroupThanksOnlyWhenEveryContactDoes) {
    // The first contact has QSL_RCVD Y and the second has none, so one contact without it is
    // enough to turn the closing line into a request.
    const PageLabels labels =
        LabelEachStation({Contact("Q1XYZ", "20261220", "1830", "14.074", true), Contact("Q1XYZ", "20261221", "1830")},
                         test::TomProfile(), {});
    ASSERT_EQ(labels.labels.size(), 1u);
    EXPECT_EQ(labels.labels[0].closing.lines[1].text, "Please QSL - Thanks and 73! de Tom, Q9ABC");
}

TEST(PageLabels, AContactIsNamedByItsCallDateAndTime) {
    // The seconds of a six-digit time are dropped: 183015 becomes 1830.
    EXPECT_EQ(ContactName(Contact("Q1XYZ", "20261220", "183015")), "Q1XYZ 2026-12-20 1830");
    // Without date and time the name is the call alone, with no blank after it.
    EXPECT_EQ(ContactName(Contact("Q1XYZ", "", "")), "Q1XYZ");
}

}  // namespace
}  // namespace qsl::qsladif
