// SPDX-License-Identifier: GPL-3.0-or-later
#include "countries/card_route.h"

#include <gtest/gtest.h>

#include "countries/callsign.h"
#include "support/country_files.h"

namespace qsl::countries {
namespace {

// Pins down which words count as a callsign, which callsign a free-text QSL-via names, and where a
// card then goes. The tests build up in that order: IsCallsign on single words, ManagerOf on whole
// remarks, and RouteOf on a contact's fields together with a parsed country file. Each is a table
// of cases checked with EXPECT, and the failure message carries the input, so one bad row is named
// and the rest still run.
TEST(Callsign, TheShapeOfACallAndNotOfTheWordsBesideIt) {
    for (const char* call : {"K1ABC", "2E0XYZ", "3D2AG", "4U1ITU", "GB100ZET", "DL/K1ABC/P", "K1ABC/4", "VK9XX"})
        EXPECT_TRUE(IsCallsign(call)) << call;
    // Letters alone, a call ending in a digit, an empty part beside a stroke and inner blanks or
    // hyphens are refused. So is lower case: "k1abc" is no callsign here, while ManagerOf takes
    // the same text and gives "K1ABC".
    for (const char* word :
         {"", "K1", "LOTW", "DIRECT", "BURO", "K1ABC1", "1234A", "K1ABC/", "/K1ABC", "K1-ABC", "BOX 12", "k1abc"})
        EXPECT_FALSE(IsCallsign(word)) << word;
}

// Lead-in words, closed brackets after the call and trailing words such as "direct" may surround
// the one callsign. Text that leaves doubt names nobody: two calls, a bracket left open, or a call
// that stands only inside brackets.
TEST(CardRoute, AQslViaHoldingACallsignIsTheManagerAndOtherTextIsNone) {
    struct Case {
        const char* qslVia;
        const char* manager;  // "" for none
    };
    for (const Case& c : {
             Case{"K1ABC", "K1ABC"},
             Case{" k1abc ", "K1ABC"},
             Case{"via K1ABC", "K1ABC"},
             Case{"VIA: EA5XX", "EA5XX"},
             Case{"QSL via K1ABC", "K1ABC"},
             Case{"K1ABC (bureau)", "K1ABC"},
             Case{"K1ABC [direct only]", "K1ABC"},
             Case{"K1ABC direct", "K1ABC"},
             Case{"K1ABC via buro", "K1ABC"},
             Case{"mgr 2E0XYZ", "2E0XYZ"},
             Case{"", ""},
             Case{"direct", ""},
             Case{"LoTW only", ""},
             Case{"via bureau", ""},
             Case{"PO Box 123, Springfield", ""},
             Case{"K1ABC or K2XYZ", ""},
             Case{"K1ABC (bureau", ""},
             Case{"12 Main St", ""},
             Case{"(K1ABC)", ""},
         }) {
        const std::optional<std::string> manager = ManagerOf(c.qslVia);
        EXPECT_EQ(manager.value_or(""), c.manager) << c.qslVia;
    }
}

TEST(CardRoute, TheCardGoesToTheManagerOrTheStationAndTakesThatCountry) {
    CountryFile file = CountryFile::Parse(test::kTestCountryFile, "cty.dat");
    // The numbers have to be in place before routing: without them "110" could not lead to KH6,
    // nor could IT9 fold into I.
    file.TakeEntityNumbers(test::kTestEntityNumbers, "cty.csv");
    struct Case {
        // Call, QSL-via text and DXCC number, in that order and all as text, so a number that
        // cannot be read is a case too.
        RouteFields fields;
        const char* call;
        bool viaManager;
        const char* country;  // primary prefix, "" for none
        const char* note;
    };
    for (const Case& c : {
             Case{{"dl1abc", "", ""}, "DL1ABC", false, "DL", ""},
             // A manager's country is its call's, whatever the DXCC says.
             Case{{"3B8CF", "via K1ABC", "165"}, "K1ABC", true, "K", ""},
             Case{{"VK9XY", "DL1ABC (bureau)", ""}, "DL1ABC", true, "DL", ""},
             Case{{"DL/K1ABC", "DL/K1ABC", ""}, "DL/K1ABC", false, "DL", ""},  // the station itself: no manager
             // The station's own DXCC decides its country.
             Case{{"K1ABC/4", "", "110"}, "K1ABC/4", false, "KH6", ""},
             Case{{"K1ABC/MM", "", "150"}, "K1ABC/MM", false, "VK", ""},
             Case{{"K1ABC", "", "0"}, "K1ABC", false, "K", ""},    // 0: none given
             Case{{"K1ABC", "", "777"}, "K1ABC", false, "K", ""},  // a number no entity has
             Case{{"K1ABC", "", "not a number"}, "K1ABC", false, "K", ""},
             // The WAE list only folds into its DXCC entity.
             Case{{"IT9ABC", "", ""}, "IT9ABC", false, "I", ""},
             Case{{"DL1ABC", "IT9XYZ", ""}, "IT9XYZ", true, "I", ""},
             // Text that is no route is shown, and the card goes to the station.
             Case{{"JA1ABC", " LoTW only ", "339"}, "JA1ABC", false, "JA", "LoTW only"},
             Case{{"K1ABC/MM", "direct", ""}, "K1ABC/MM", false, "", "direct"},
             Case{{"Q1ABC", "", ""}, "Q1ABC", false, "", ""},
         }) {
        const CardRoute route = RouteOf(c.fields, &file);
        const std::string label = std::string(c.fields.call) + " via " + std::string(c.fields.qslVia);
        EXPECT_EQ(route.call, c.call) << label;
        EXPECT_EQ(route.viaManager, c.viaManager) << label;
        // The country may be null, as for a station at sea, so it is turned into "" before its
        // prefix is read.
        EXPECT_EQ(route.country == nullptr ? "" : route.country->prefix, c.country) << label;
        EXPECT_EQ(route.note, c.note) << label;
    }

    // Without a country file the route is known, its country not.
    const CardRoute bare = RouteOf({"DL1ABC", "via K1ABC", "230"}, nullptr);
    EXPECT_EQ(bare.call, "K1ABC");
    EXPECT_TRUE(bare.viaManager);
    // The DXCC number 230 does not help here, since there is no file to look it up in.
    EXPECT_EQ(bare.country, nullptr);
}

}  // namespace
}  // namespace qsl::countries
