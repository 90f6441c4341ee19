// SPDX-License-Identifier: GPL-3.0-or-later
// The label made once from the contact and the profile, as both writers take
// it: the strip prints its pieces as items, a page draws its lines.

#include "label_run/label_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tom_profile.h"

namespace qsl {
namespace {

TEST(LabelText, TheWorkedExampleIsFiveLinesUnderItsHeading) {
    const StationProfile profile = test::TomProfile();
    const ContactRecord contact{"Q1XYZ", "14.205", "SSB", "03-III-89", "1423", profile.pleasePhrase, "59"};
    const LabelText label = ComposeLabel(contact, profile);
    const std::vector<std::string> expected = {
        "* *  Q1XYZ  * *",
        "Confirming our two way SSB contact on 14.205 MHz. of",
        "03-III-89 at 1423 UTC.  Your signals were RST 59",
        "Rig - 100 W transceiver 3-element beam",
        "Please QSL - Thanks and 73! de Tom, Q9ABC",
    };
    ASSERT_EQ(label.lines.size(), expected.size());
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_EQ(label.lines[at].text, expected[at]);
        EXPECT_EQ(label.lines[at].style, at == 0 ? LineStyle::Heading : LineStyle::Body);
    }
    // The pieces are the strip's items: phrases and values apart.
    EXPECT_EQ(label.lines[0].Pieces(), (std::vector<std::string_view>{"* *  ", "Q1XYZ", "  * *"}));
    EXPECT_EQ(label.lines[1].Pieces(),
              (std::vector<std::string_view>{"Confirming our two way ", "SSB", " contact on ", "14.205", " MHz. of"}));
}

TEST(LabelText, PiecesOfALineBuiltOtherwise) {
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

}  // namespace
}  // namespace qsl
