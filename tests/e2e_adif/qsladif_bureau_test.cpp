// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif's cards through the bureau and direct on a sheet, read back with
// poppler's tools: the README's worked example (--sort bureau --group
// --bundles with Debian's country file), and the address labels of direct
// cards in the order of their QSL labels.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "adif_station.h"
#include "support/country_files.h"
#include "support/pdf_text.h"
#include "support/sheet_grid.h"

namespace qsl::e2e {
namespace {

using test::kAveryL7160;

// One contact as text, ready to be written to an ADIF log. `more` has a default, so a row may stop
// after `via`, as those of kExample do.
struct Logged {
    std::string call, date, time, frequency, mode, via;
    std::vector<std::pair<std::string, std::string>> more{};  // other fields
};

// Builds a log as ADIF text: a header closed by <eoh>, then one record per contact closed by
// <EOR>. CALL with DL1ABC comes out as "<CALL:6>DL1ABC ", the 6 being the length of the value.
std::string Log(const std::vector<Logged>& log) {
    std::string text = "<adif_ver:5>3.1.4\n<eoh>\n";
    const auto field = [&text](const std::string& name, const std::string& value) {
        // An empty value writes no field at all, so a contact without `via` has no QSL_VIA. The
        // length counts bytes, which lets an address hold line breaks; the space after the value
        // lies outside that count.
        if (!value.empty()) text += "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
    };
    for (const Logged& contact : log) {
        field("CALL", contact.call);
        field("QSO_DATE", contact.date);
        field("TIME_ON", contact.time);
        field("FREQ", contact.frequency);
        field("MODE", contact.mode);
        field("RST_SENT", contact.mode == "CW" ? "599" : "59");
        field("QSL_VIA", contact.via);
        // Extra fields go in last and as they are: a name already written above would appear twice
        // in the record.
        for (const auto& [name, value] : contact.more) field(name, value);
        text += "<EOR>\n";
    }
    return text;
}

// The README's worked example: 20 contacts for 8 countries.
const std::vector<Logged> kExample = {
    {"DL1ABC", "20261201", "0912", "14.074", "FT8", ""},        {"K1ABC/MM", "20261201", "0930", "14.200", "SSB", ""},
    {"JA1XYZ", "20261201", "2204", "7.074", "FT8", ""},         {"F5ABC", "20261202", "1015", "21.074", "FT8", ""},
    {"3B8CF", "20261202", "1540", "14.023", "CW", "via G4ABC"}, {"VK2ABC", "20261203", "0705", "14.195", "SSB", ""},
    {"DK5XY", "20261203", "1130", "10.136", "FT8", ""},         {"IT9ZZZ", "20261204", "1810", "7.160", "SSB", ""},
    {"4X1AB", "20261204", "1902", "18.100", "FT8", ""},         {"W6XYZ", "20261205", "0150", "14.074", "FT8", ""},
    {"G4ABC", "20261205", "1201", "3.573", "FT8", ""},          {"DL1ABC", "20261205", "1730", "7.074", "FT8", ""},
    {"7J1ABC", "20261206", "2230", "14.074", "FT8", ""},        {"M0XYZ/P", "20261207", "1044", "14.285", "SSB", ""},
    {"I2ABC", "20261207", "1520", "24.915", "FT8", ""},         {"F/DL2XYZ", "20261208", "0912", "14.074", "FT8", ""},
    {"4Z5CD", "20261208", "1650", "28.074", "FT8", ""},         {"K1ABC", "20261209", "2315", "14.025", "CW", ""},
    {"JA1XYZ", "20261210", "2140", "10.136", "FT8", ""},        {"VK3XYZ", "20261211", "0630", "14.074", "FT8", ""},
};

// Fixture for runs of qsladif alone, with no qslprint started. The empty config directory matters
// to the results: Run points XDG_CONFIG_HOME at it, so a country file of whoever runs the tests
// cannot change the order or the country names expected here.
class QsladifBureau : public AdifStation {
protected:
    void SetUp() override {
        dir.Write("INFO.DTA", kTomProfileLine);
        std::filesystem::create_directory(dir.File("config"));
    }
    // qsladif with no country file of the user's.
    CommandResult Run(const std::string& arguments) const {
        // `arguments` reaches the shell unquoted, so a test must itself quote a value that has a
        // space, as in 'Avery L7160'.
        return Shell("XDG_CONFIG_HOME='" + dir.File("config") + "' \"$QSLADIF\" " + arguments);
    }
    // Where the first word `text` of the PDF `pdf` stands on the L7160
    // sheets: its page and label, or {-1, 0}.
    static std::pair<int, int> Where(const test::PdfText& pdf, const std::string& text) {
        // Only the first match counts, so a word that stands on several labels is placed at the
        // earliest one found. Expected places have pages from 0 and labels from 1, so {-1, 0}
        // makes a missing word fail the comparison.
        const std::vector<test::PdfWord> found = pdf.Find(text);
        if (found.empty()) return {-1, 0};
        return {found.front().page, kAveryL7160.PositionOf(found.front())};
    }
};

// The bundle names and the sorting checked here come from the installed country file, so without
// it the test is skipped rather than failed.
TEST_F(QsladifBureau, TheWorkedExampleInBundlesWithALabelOnTopOfEach) {
    if (!std::filesystem::exists("/usr/share/hamradio-files/cty.dat"))
        GTEST_SKIP() << "Debian's hamradio-files is not installed (apt-get install hamradio-files)";
    dir.Write("log.adi", Log(kExample));
    const CommandResult run = Run("log.adi --stock 'Avery L7160' --sort bureau --group --bundles -o cards.pdf");
    ASSERT_EQ(run.status, 0) << run.err;
    // The 20 contacts make 18 cards, as DL1ABC and JA1XYZ each have two contacts grouped on one
    // card; nine bundle labels bring that to 27. 3B8CF counts under England because its card goes
    // via G4ABC, and K1ABC/MM, being maritime mobile, belongs to no country.
    EXPECT_EQ(run.err,
              "qsladif: 27 labels (20 contacts) written\n"  // a label on top of each bundle
              "qsladif: bundle 4X Israel: 2 cards, 3 labels\n"
              "qsladif: bundle DL Fed. Rep. of Germany: 2 cards, 3 labels\n"
              "qsladif: bundle F France: 2 cards, 3 labels\n"
              "qsladif: bundle G England: 3 cards, 4 labels\n"
              "qsladif: bundle I Italy: 2 cards, 3 labels\n"
              "qsladif: bundle JA Japan: 2 cards, 3 labels\n"
              "qsladif: bundle K United States of America: 2 cards, 3 labels\n"
              "qsladif: bundle VK Australia: 2 cards, 3 labels\n"
              "qsladif: bundle of no country: 1 card, 2 labels (K1ABC/MM)\n");
    const std::string bytes = dir.Read("cards.pdf");
    // A sheet of this stock holds 21 labels, so 27 labels fill the first and put six on the
    // second.
    EXPECT_EQ(test::PdfPages(bytes), 2);
    const test::PdfText pdf = test::ReadPdfText(bytes);
    // Each bundle's label, then its cards in the order of the calls they go to.
    const std::vector<std::pair<std::string, std::pair<int, int>>> expected = {
        {"Israel", {0, 1}},  {"4X1AB", {0, 2}},    {"4Z5CD", {0, 3}},     {"Fed.", {0, 4}},    {"DK5XY", {0, 5}},
        {"DL1ABC", {0, 6}},  {"France", {0, 7}},   {"F/DL2XYZ", {0, 8}},  {"F5ABC", {0, 9}},   {"England", {0, 10}},
        {"3B8CF", {0, 11}},  {"G4ABC", {0, 12}},   {"M0XYZ/P", {0, 13}},  {"Italy", {0, 14}},  {"I2ABC", {0, 15}},
        {"IT9ZZZ", {0, 16}}, {"Japan", {0, 17}},   {"7J1ABC", {0, 18}},   {"JA1XYZ", {0, 19}}, {"United", {0, 20}},
        {"K1ABC", {0, 21}},  {"W6XYZ", {1, 1}},    {"Australia", {1, 2}}, {"VK2ABC", {1, 3}},  {"VK3XYZ", {1, 4}},
        {"country", {1, 5}}, {"K1ABC/MM", {1, 5}},
    };
    // The bundle label of no country names its one call, so the first K1ABC/MM is found there, on
    // label 5, and not on the card that follows it. W6XYZ is the 22nd label and so comes first on
    // page 1.
    for (const auto& [word, place] : expected) EXPECT_EQ(Where(pdf, word), place) << word;
    // The label on top names the cards under it; the grouped station's two
    // contacts are one card.
    EXPECT_EQ(pdf.Find("cards").size(), 8u);
    // Eight bundles have several cards and one has a single card. The count of 1 also relies on
    // Find matching whole words, since "card" is part of "cards" too.
    EXPECT_EQ(pdf.Find("card").size(), 1u);
}

TEST_F(QsladifBureau, AddressLabelsComeInTheOrderOfTheCardsAndMarkNothing) {
    // The test brings its own country files in the station's directory, so it does not depend on
    // an installed one.
    dir.Write("cty.dat", test::kTestCountryFile);
    dir.Write("cty.csv", test::kTestEntityNumbers);
    // The four contacts differ in what they offer as an address: a full one with CRLF inside, a
    // name alone, an address that belongs to the manager, and only a town. The name alone is not
    // enough for a label; the town is.
    dir.Write("log.adi",
              Log({{"JA1XYZ",
                    "20261201",
                    "2204",
                    "7.074",
                    "FT8",
                    "",
                    {{"NAME", "Taro Sato"}, {"ADDRESS", "1-2-3 Chiyoda\r\nTokyo 100-0001"}, {"COUNTRY", "Japan"}}},
                   {"DL1ABC", "20261202", "0912", "14.074", "FT8", "", {{"NAME", "Hans"}}},
                   {"3B8CF", "20261203", "1540", "14.023", "CW", "K1ABC", {{"ADDRESS", "PO Box 1\nNewington CT"}}},
                   {"4X1AB", "20261204", "1902", "18.100", "FT8", "", {{"QTH", "Haifa"}}}}));
    const CommandResult run = Run("log.adi --stock 'Avery L7160' --sort bureau --address -o envelopes.pdf");
    ASSERT_EQ(run.status, 0) << run.err;
    // Leaving out DL1ABC is reported but is no failure: the status stays 0 and the other three
    // labels are written.
    EXPECT_EQ(run.err,
              "qsladif: DL1ABC: no address, left out\n"
              "qsladif: 3 address labels written\n");
    // The country stands in capitals on the label even where the log has no COUNTRY field, as for
    // 4X1AB. For 3B8CF both the call and the country are those of the manager, K1ABC.
    const test::PdfText pdf = test::ReadPdfText(dir.Read("envelopes.pdf"));
    // In the bureau's order: 4X, JA, K (the manager of 3B8CF).
    for (const auto& [word, place] : std::vector<std::pair<std::string, std::pair<int, int>>>{{"4X1AB", {0, 1}},
                                                                                              {"Haifa", {0, 1}},
                                                                                              {"ISRAEL", {0, 1}},
                                                                                              {"Taro", {0, 2}},
                                                                                              {"Chiyoda", {0, 2}},
                                                                                              {"100-0001", {0, 2}},
                                                                                              {"JAPAN", {0, 2}},
                                                                                              {"K1ABC", {0, 3}},
                                                                                              {"Newington", {0, 3}},
                                                                                              {"UNITED", {0, 3}}})
        EXPECT_EQ(Where(pdf, word), place) << word;
    // The label is for the manager, so the call of the station worked must not appear on it.
    EXPECT_TRUE(pdf.Find("3B8CF").empty());
    // Printing an address does not mean that the card was sent, so no contact may be recorded as
    // printed.
    EXPECT_FALSE(std::filesystem::exists(dir.File("PRINTED.ADI")));

    // On the station's printer, the labels are taken off its sheet: the
    // next run starts after them.
    dir.Write("LPT1", "");
    // Without -o the labels go to LPT1, which receives the PDF itself, and a copy is kept under a
    // numbered name.
    const CommandResult printed = Run("log.adi --stock 'Avery L7160' --sort bureau --address");
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.err,
              "qsladif: DL1ABC: no address, left out\nqsladif: 3 address labels printed, kept as LPT1-1.pdf\n");
    EXPECT_TRUE(dir.Read("LPT1").starts_with("%PDF"));
    ASSERT_EQ(Run("log.adi --stock 'Avery L7160' --sort bureau --address -o envelopes.pdf").status, 0);
    // The three labels just printed used up places 1 to 3, so the first label now stands at 4. The
    // earlier run with -o took no places: had it counted, this would be 7.
    EXPECT_EQ(Where(test::ReadPdfText(dir.Read("envelopes.pdf")), "4X1AB"), (std::pair{0, 4}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("PRINTED.ADI")));

    // No stock is named here, so the output would be the strip, and --address is refused with
    // status 2 and a message that gives the reason.
    const CommandResult strip = Run("log.adi --address -o envelopes.prn");
    EXPECT_EQ(strip.status, 2);
    EXPECT_EQ(strip.err, "qsladif: --address needs labels on sheets or rolls: the strip is for QSL labels\n");
}

}  // namespace
}  // namespace qsl::e2e
