// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's printer bytes of composed labels: ESC/P, the 80-column rule
// and code page 437 at the edge.

#include "label_run/strip_encoding.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "journal/contact_adif.h"
#include "support/label_bytes.h"
#include "support/tom_profile.h"

namespace qsl {
namespace {

const std::string kSetUp(test::kPrinterSetUp);

ContactRecord WorkedExample(const std::string& callsign = "Q1XYZ") {
    return ContactRecord{callsign, "14.205", "SSB", "03-III-89", "1423", {}, "59"};
}

// The labels of typed contacts, as qslprint's records make them.
LabelSet Labels(const std::vector<ContactRecord>& contacts, const StationProfile& profile = test::TomProfile()) {
    std::vector<adif::Record> records;
    for (const ContactRecord& contact : contacts) records.push_back(ContactToRecord(contact, profile, 2026));
    return Compose(records, profile, {});
}

std::string Strip(const LabelSet& labels, int column = 0) {
    StripColumn at{column};
    return StripLabels(labels, at);
}

TEST(StripEncoding, TheWorkedExampleByteForByte) {
    StripColumn column;
    EXPECT_EQ(StripLabels(Labels({WorkedExample()}), column), test::kWorkedExampleBytes);
    EXPECT_EQ(column.column, 0);
}

// The count goes on from one run to the next, as the printer's head does:
// a run without a label leaves it past the set-up's letters, and an item
// that no longer fits on the line starts the next.
TEST(StripEncoding, TheColumnGoesOnFromRunToRun) {
    StripColumn column;
    EXPECT_EQ(StripLabels(Labels({}), column), kSetUp);
    EXPECT_EQ(column.column, 4);
    EXPECT_EQ(StripLabels(Labels({}), column), kSetUp);
    EXPECT_EQ(column.column, 8);

    column.column = 70;  // the set-up takes it to 74: "* *  " fits, the call does not
    const std::string bytes = StripLabels(Labels({WorkedExample()}), column);
    EXPECT_EQ(bytes.substr(0, kSetUp.size() + 20), kSetUp + "\x0e* *  \r\nQ1XYZ  * *\r\n");
    EXPECT_EQ(column.column, 0);
}

TEST(StripEncoding, EmptyFieldsStillMakeSixLines) {
    EXPECT_EQ(Strip(Labels({ContactRecord{}}, StationProfile{})),
              kSetUp + "\x0E* *    * *\r\n\x0F\r\n\r\nRig -  \r\n, \r\n\x12\r\n");
}

TEST(StripEncoding, LongRigAndAntennaBreakBeforeTheAntenna) {
    StationProfile profile = test::TomProfile();
    profile.rigInfo = std::string(40, 'R');
    profile.antennaInfo = std::string(40, 'A');
    const std::string bytes = Strip(Labels({WorkedExample()}, profile));
    const std::string line4 = "Rig - " + profile.rigInfo + " \r\n" + profile.antennaInfo + "\r\n";
    EXPECT_NE(bytes.find("RST 59\r\n" + line4 + "Please QSL"), std::string::npos) << bytes;
}

// A label that the width rule gave a seventh line is told, so that the run
// can say which one moved every later label down; the others are not.
TEST(StripEncoding, TheLabelsThatTookALineMoreAreTold) {
    StationProfile profile = test::TomProfile();
    const LabelSet plain = Labels({WorkedExample("Q1AAA"), WorkedExample("Q1AAB")}, profile);
    StripColumn column;
    std::vector<std::size_t> longer;
    StripLabels(plain, column, &longer);
    EXPECT_TRUE(longer.empty());
    ContactRecord wide = WorkedExample("Q1AAC");
    wide.mode = std::string(60, 'M');
    const LabelSet labels = Labels({WorkedExample("Q1AAA"), wide, WorkedExample("Q1AAB")}, profile);
    StripLabels(labels, column, &longer);
    EXPECT_EQ(longer, std::vector<std::size_t>{1});
}

TEST(StripEncoding, LabelsInTheirOrder) {
    std::vector<ContactRecord> contacts;
    std::string expected = kSetUp;
    for (int at = 1; at <= 50; ++at) {
        contacts.push_back(WorkedExample("C" + std::to_string(at)));
        expected += test::kWorkedExampleBytes.substr(kSetUp.size());
        const std::size_t call = expected.rfind("Q1XYZ");
        expected.replace(call, 5, "C" + std::to_string(at));
    }
    EXPECT_EQ(Strip(Labels(contacts)), expected);
}

// Text beyond code page 437 reaches the strip as far as the code page
// holds it, a character at a time: '?' for one it lacks (a combining mark
// too, as the strip always printed it).
TEST(StripEncoding, WhatCodePage437HoldsOfATextInUtf8) {
    struct Case {
        const char* text;
        const char* bytes;
    };
    const Case cases[] = {
        {"\u0141ukasz", "?ukasz"},           {"Zoe\u0301 Zo\u00eb", "Zoe? Zo\x89"},
        {"\u0396\u03b5\u03c0", "?\xee\xe3"},  // the code page's Greek letters: epsilon and pi
        {"\u0416\u0443\u043a", "???"},       {"\u2116 \u00a3 \u2591", "? \x9c \xb0"},
        {"\u263a\u2666", "\x01\x04"},  // pictures of control bytes, as a typed line holds them
    };
    for (const Case& c : cases) {
        LabelLine line;
        line.Append(c.text);
        Label label;
        label.text.lines = {line};
        EXPECT_EQ(Strip(LabelSet{{label}, {{0}}, {}}), kSetUp + "\x0f" + c.bytes + "\r\n\x12\r\n") << c.text;
    }
}

TEST(StripEncoding, TheAlignmentGridIsOneLabelHigh) {
    StripColumn column;
    std::string row;
    for (int x = 0; x < 35; ++x) row += 'X';
    const std::string grid = row + "\r\n" + row + "\r\n" + row + "\r\n" + row + "\r\n" + row + "\r\n\r\n";
    EXPECT_EQ(StripAlignmentGrid(column), grid);
    EXPECT_EQ(column.column, 0);
    // Each "X" is an item of its own: from column 50 they fill the line to
    // column 80 and go on on the next.
    column.column = 50;
    EXPECT_EQ(StripAlignmentGrid(column), row.substr(5) + "\r\n" + row.substr(30) + "\r\n" + grid.substr(37));
}

}  // namespace
}  // namespace qsl
