// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_port.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/recording_device.h"

namespace qsl {
namespace {

// Feeds text items to a port and checks the bytes it sends and the column it ends at, above all
// where it inserts line ends to keep within 80 columns. Each case gets a new port, so its items
// start at column 0 and share one running column.
struct Item {
    std::string text;
    bool line;  // PrintLine rather than PrintText
};

struct WidthCase {
    const char* name;
    std::vector<Item> items;
    std::string bytes;
    int column;
};

// Names the case in test listings.
void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }

std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

class PortWidthRule : public testing::TestWithParam<WidthCase> {};

TEST_P(PortWidthRule, SendsTheItemsWithTheLineEndsTheRuleAsks) {
    const WidthCase& c = GetParam();
    test::RecordingDevice device;
    PrinterPort port(device);
    for (const Item& item : c.items) item.line ? port.PrintLine(item.text) : port.PrintText(item.text);
    EXPECT_EQ(device.bytes, c.bytes);
    EXPECT_EQ(port.printColumn(), c.column);
}

// The fit check uses an item's length: 70 + 11 is 81, so the line ends before the second item,
// while 70 + 10 fills the line and ends it at once. Six control bytes after 75 columns also make
// 81 and break the line, yet leave the new column at 0. Eighty letters sent with PrintLine get two
// line ends, one for the full line and one for the call. Backspaces take column 2 to 1, 0 and 0,
// and the next letter makes it 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortWidthRule,
    testing::Values(
        WidthCase{"EmptyLineIsALineEndAlone", {{"", true}}, "\r\n", 0},
        WidthCase{"Exactly80ColumnsThenAnEmptyLine", {{Repeat('a', 80), true}}, Repeat('a', 80) + "\r\n\r\n", 0},
        WidthCase{"LongItemAtColumn0StartsAtOnce",
                  {{Repeat('b', 100), false}},
                  Repeat('b', 80) + "\r\n" + Repeat('b', 20),
                  20},
        WidthCase{"ItemThatDoesNotFitGoesToTheNextLine",
                  {{Repeat('a', 70), false}, {Repeat('b', 11), false}},
                  Repeat('a', 70) + "\r\n" + Repeat('b', 11),
                  11},
        WidthCase{"ItemThatFillsTheLineEndsItAtOnce",
                  {{Repeat('a', 70), false}, {Repeat('b', 10), false}},
                  Repeat('a', 70) + Repeat('b', 10) + "\r\n",
                  0},
        WidthCase{"ControlBytesCountForTheCheckButNotTheColumn",
                  {{Repeat('a', 75), false}, {"\x0F\x0F\x0F\x0F\x0F\x0F", false}},
                  Repeat('a', 75) + "\r\n\x0F\x0F\x0F\x0F\x0F\x0F",
                  0},
        WidthCase{"EscSoSiDc2AndLfLeaveTheColumn", {{"ab\x1B\x0E\x0F\x12\n", false}}, "ab\x1B\x0E\x0F\x12\n", 2},
        WidthCase{"BackspaceStopsAt0", {{"ab\b\b\bc", false}}, "ab\b\b\bc", 1},
        WidthCase{"CarriageReturnResets", {{"abc\rde", false}}, "abc\rde", 2},
        WidthCase{"HighBytesArePrintable", {{"\x7F\xB2\xFF", false}}, "\x7F\xB2\xFF", 3}),
    [](const testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

TEST(PrinterPort, DeviceFailureStopsTheItem) {
    test::RecordingDevice device;
    // The device takes three bytes and fails on the fourth.
    device.failAfter = 3;
    PrinterPort port(device);
    EXPECT_THROW(port.PrintLine("abcdef"), Failure);
    EXPECT_EQ(device.bytes, "abc");
    // The column counts the letters the device took, not the one that failed.
    EXPECT_EQ(port.printColumn(), 3);
}

}  // namespace
}  // namespace qsl
