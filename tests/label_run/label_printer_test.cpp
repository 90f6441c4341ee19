// SPDX-License-Identifier: GPL-3.0-or-later
#include "label_run/label_printer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/label_bytes.h"
#include "support/recording_device.h"
#include "support/tom_profile.h"

namespace qsl {
namespace {

// Runs PrintLabels against a recording device and checks the exact bytes sent, the columns at
// which lines end and the column count left in the port. The helpers build batches whose slots
// below currentSlot become labels, and PrintedCallsigns reads the callsigns back out of the bytes.
// The fixture's port carries its column from one run to the next within a test, so the order of
// runs matters there; another test starts with a fresh device and port.
const std::string kSetUp(test::kPrinterSetUp);

StationProfile ExampleProfile() { return test::TomProfile(); }

// The members are filled by position: the closing phrase comes before the report.
ContactRecord ExampleContact(const std::string& callsign = "Q1XYZ") {
    StationProfile profile = ExampleProfile();
    return ContactRecord{callsign, "14.205", "SSB", "03-III-89", "1423", profile.pleasePhrase, "59"};
}

// A batch whose slots 1 to `filled` hold contacts "C1", "C2", ...
ContactBatch NumberedBatch(int filled, int currentSlot) {
    ContactBatch batch;
    for (int slot = 1; slot <= filled; ++slot) batch.slot(slot) = ExampleContact("C" + std::to_string(slot));
    batch.currentSlot = currentSlot;
    return batch;
}

// The callsigns of the labels in a printed run, in the order printed.
std::vector<std::string> PrintedCallsigns(const std::string& bytes) {
    std::vector<std::string> calls;
    const std::string open = "\x0E* *  ", close = "  * *";
    for (std::size_t at = bytes.find(open); at != std::string::npos; at = bytes.find(open, at + 1)) {
        // The closing marker is sought from the end of the opening one, so an empty callsign would
        // give an empty string.
        const std::size_t start = at + open.size();
        calls.push_back(bytes.substr(start, bytes.find(close, start) - start));
    }
    return calls;
}

class LabelRun : public testing::Test {
protected:
    LabelRun() { device.port = &port; }
    // Declared before the port, which is built on it; the pointer back is set in the constructor
    // body, once both exist.
    test::RecordingDevice device;
    PrinterPort port{device};
};

TEST_F(LabelRun, WorkedExampleByteForByte) {
    ContactBatch batch;
    batch.slot(1) = ExampleContact();
    // Slot 2 is the current one, so its "P" must not be printed.
    batch.slot(2).callsign = "P";
    batch.currentSlot = 2;
    PrintLabels(port, batch, ExampleProfile());

    const std::string& expected = test::kWorkedExampleBytes;
    ASSERT_EQ(expected.size(), 215u);
    EXPECT_EQ(device.bytes, expected);
    // The first line ends at 19: the set-up's 4 columns plus the 15 characters of the heading.
    // Control bytes add nothing, hence 0 for the last line.
    EXPECT_EQ(device.columnsAtLineEnd, (std::vector<int>{19, 52, 48, 38, 41, 0}));
    EXPECT_EQ(port.printColumn(), 0);
}

TEST_F(LabelRun, RunsWithoutLabelsSendOnlyTheSetUpAndKeepTheColumn) {
    const ContactBatch empty = NumberedBatch(0, 1);
    PrintLabels(port, empty, ExampleProfile());
    EXPECT_EQ(device.bytes, kSetUp);
    EXPECT_EQ(port.printColumn(), 4);
    PrintLabels(port, empty, ExampleProfile());
    EXPECT_EQ(device.bytes, kSetUp + kSetUp);
    EXPECT_EQ(port.printColumn(), 8);

    // The third run's first label line starts at column 12.
    PrintLabels(port, NumberedBatch(1, 2), ExampleProfile());
    // Two empty runs leave 8, the set-up adds 4, and "* *  C1  * *" is 12 characters long: 24.
    EXPECT_EQ(device.columnsAtLineEnd.front(), 8 + 4 + 12);
}

TEST_F(LabelRun, PrintsSlotsBeforeTheCurrentOneInOrder) {
    struct Case {
        int currentSlot;
        int labels;
    };
    // A current slot of 51 is one past the last filled, so slot 50 is printed too.
    for (const Case c : {Case{8, 7}, Case{51, 50}}) {
        device.bytes.clear();
        PrintLabels(port, NumberedBatch(50, c.currentSlot), ExampleProfile());
        std::vector<std::string> expected;
        for (int slot = 1; slot <= c.labels; ++slot) expected.push_back("C" + std::to_string(slot));
        EXPECT_EQ(PrintedCallsigns(device.bytes), expected) << "current slot " << c.currentSlot;
    }
}

TEST_F(LabelRun, EmptyFieldsStillMakeSixLines) {
    ContactBatch batch;
    batch.currentSlot = 2;
    PrintLabels(port, batch, StationProfile{});
    EXPECT_EQ(device.bytes, kSetUp + "\x0E* *    * *\r\n\x0F\r\n\r\nRig -  \r\n, \r\n\x12\r\n");
}

TEST_F(LabelRun, LongRigAndAntennaBreakBeforeTheAntenna) {
    StationProfile profile = ExampleProfile();
    profile.rigInfo = std::string(40, 'R');
    profile.antennaInfo = std::string(40, 'A');
    ContactBatch batch = NumberedBatch(1, 2);
    batch.slot(1) = ExampleContact();
    PrintLabels(port, batch, profile);
    const std::string line4 = "Rig - " + profile.rigInfo + " \r\n" + profile.antennaInfo + "\r\n";
    EXPECT_NE(device.bytes.find("RST 59\r\n" + line4 + "Please QSL"), std::string::npos) << device.bytes;
    // "Rig - ", the rig and a space make 6 + 40 + 1 = 47 columns; the antenna would take the line
    // to 87, past column 80, so there are seven line ends instead of six.
    EXPECT_EQ(device.columnsAtLineEnd, (std::vector<int>{19, 52, 48, 47, 40, 41, 0}));
}

TEST_F(LabelRun, PrinterFailureInLabelThreeStopsTheRun) {
    const ContactBatch batch = NumberedBatch(5, 6);
    PrintLabels(port, batch, ExampleProfile());
    const std::string whole = device.bytes;
    const std::size_t labelThree = whole.find("\x0E* *  C3");
    ASSERT_NE(labelThree, std::string::npos);

    test::RecordingDevice failing;
    // The heading line of label three takes 15 bytes, so the failure falls within its second line.
    failing.failAfter = labelThree + 30;
    PrinterPort failingPort(failing);
    try {
        PrintLabels(failingPort, batch, ExampleProfile());
        ADD_FAILURE() << "the run went on past the failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Out of paper");
    }
    EXPECT_EQ(failing.bytes, whole.substr(0, labelThree + 30));
}

}  // namespace
}  // namespace qsl
