// SPDX-License-Identifier: GPL-3.0-or-later
#include "countries/country_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/country_files.h"
#include "support/failure_text.h"

namespace qsl::countries {
namespace {

// Checks how CountryFile turns the text of a country list into entities and answers questions
// about calls, zones and entity numbers from them. Parse builds the table; TakeEntityNumbers is an
// optional second step that adds the numbers, and lookups behave differently before and after it.
// TestFile therefore gives a test its own copy in either state. Input that cannot be read must, in
// both steps, end in one exact message naming the file and the line.
CountryFile TestFile(bool numbers) {
    CountryFile file = CountryFile::Parse(test::kTestCountryFile, "cty.dat");
    if (numbers) file.TakeEntityNumbers(test::kTestEntityNumbers, "cty.csv");
    return file;
}

// The primary prefix of the entity of `call`, "" for none.
std::string PrefixOf(const CountryFile& file, std::string_view call) {
    // The lookup answers with null when a call has no country, which the tables write as "".
    const Entity* entity = file.EntityOf(call);
    return entity == nullptr ? "" : entity->prefix;
}

// Where several prefixes match, the longer wins: VK9XY fits both VK and VK9X and takes VK9X, while
// VK9AA is left with VK. An exact call needs the whole call, so K6XX is KH6 but K6XXA falls back
// to K.
TEST(CountryFile, ACallTakesItsExactCallElseItsLongestPrefixAndItsPortableFormsTheirPlace) {
    // No entity numbers are loaded, so IT9ABC answers IT9 itself. Folding it into Italy is a
    // separate step, done through DxccEntity.
    const CountryFile file = TestFile(false);
    struct Case {
        const char* call;
        const char* prefix;
    };
    for (const Case& c : {
             // Longest prefix, in any case, blanks around it.
             Case{"DL1ABC", "DL"},
             Case{" dl1abc\t", "DL"},
             Case{"DA0XX", "DL"},
             Case{"VK2ABC", "VK"},
             Case{"VK9XY", "VK9X"},
             Case{"VK9AA", "VK"},
             Case{"KH6ABC", "KH6"},
             Case{"K1ABC", "K"},
             Case{"7J1ABC", "JA"},
             Case{"3B8CF", "3B8"},
             Case{"IT9ABC", "IT9"},
             Case{"I2ABC", "I"},
             // An exact call beats every prefix, as the whole call only.
             Case{"K6XX", "KH6"},
             Case{"K6XXA", "K"},
             Case{"W1ZZ/P", "KH6"},
             Case{"W1ZZ", "K"},
             // An exact call in two entities answers for the DXCC list's.
             Case{"IQ9ZZ", "I"},
             // The place of a portable form; strokes that change nothing.
             Case{"DL/K1ABC", "DL"},
             Case{"K1ABC/DL", "DL"},
             Case{"KH6/DL1ABC", "KH6"},
             Case{"DL1ABC/VK9X", "VK9X"},
             Case{"DL/K1ABC/P", "DL"},
             Case{"K1ABC/P", "K"},
             Case{"K1ABC/M", "K"},
             Case{"K1ABC/QRP", "K"},
             Case{"K1ABC/A", "K"},
             Case{"K1ABC/4", "K"},
             Case{"K1ABC/LH", "K"},
             Case{"K6XX/P", "KH6"},
             Case{"K6XX/7", "KH6"},
             Case{"4X/DL1ABC/M", "4X"},
             // No country: at sea, in the air, no prefix, nothing.
             Case{"K1ABC/MM", ""},
             Case{"DL1ABC/AM", ""},
             Case{"DL/K1ABC/MM", ""},
             Case{"Q1ABC", ""},
             Case{"Q1/DL1ABC", ""},
             Case{"", ""},
             Case{"/", ""},
             Case{"D-L1ABC", ""},
             Case{"DL1 ABC", ""},
             Case{"DL\xfc"
                  "1ABC",
                  ""},
             Case{"DL1ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", ""},
         })
        EXPECT_EQ(PrefixOf(file, c.call), c.prefix) << c.call;
}

TEST(CountryFile, EntityLinesAndOverridesGiveZonesPlaceAndOffsetEastOfGreenwichPositive) {
    const CountryFile file = TestFile(false);
    // This has to stop the test when it fails, because the lines below index into the list. The
    // tests rely on fixed positions: 0 is 3B8, 2 is DL and 3 is IT9.
    ASSERT_EQ(file.entities().size(), 10u);
    const Entity& germany = file.entities()[2];
    EXPECT_EQ(germany.name, "Fed. Rep. of Germany");
    EXPECT_EQ(germany.cqZone, 14);
    EXPECT_EQ(germany.ituZone, 28);
    EXPECT_EQ(germany.continent, "EU");
    EXPECT_DOUBLE_EQ(germany.latitude, 51.0);
    EXPECT_DOUBLE_EQ(germany.longitude, 10.0);
    EXPECT_DOUBLE_EQ(germany.utcOffset, 1.0);
    EXPECT_FALSE(germany.waeOnly);
    EXPECT_EQ(file.entities()[3].prefix, "IT9");
    EXPECT_TRUE(file.entities()[3].waeOnly);
    EXPECT_EQ(file.release(), "2024-06-11");

    // The bureau's bundles go by primary prefix in ASCII order, those of no country last.
    std::vector<std::string> bundles(file.entities().size() + 1);
    // Each entity writes its prefix into the slot that BundleOrder gives it, so the comparison
    // below proves the whole order at once. Two entities with the same order would leave a slot
    // empty, and an order past the end makes at() throw. 3B8 lands in slot 0, DL in 2 and VK9X in
    // 9.
    for (const Entity& entity : file.entities()) bundles.at(file.BundleOrder(&entity)) = entity.prefix;
    // Null stands for a call without a country and must get the slot after the ten entities, 10.
    bundles.at(file.BundleOrder(nullptr)) = "none";
    EXPECT_EQ(bundles,
              (std::vector<std::string>{"3B8", "4X", "DL", "I", "IT9", "JA", "K", "KH6", "VK", "VK9X", "none"}));

    // Find gives the values for this call, not just its entity's. VK6ABC still belongs to VK but
    // has its own zones, place and offset.
    const std::optional<CallCountry> perth = file.Find("VK6ABC");
    ASSERT_TRUE(perth);
    EXPECT_EQ(perth->entity->prefix, "VK");
    EXPECT_EQ(perth->cqZone, 29);
    EXPECT_EQ(perth->ituZone, 58);
    EXPECT_EQ(perth->continent, "OC");
    // Values from Find are compared within 1e-4, where Germany's own were held to
    // EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(perth->latitude, -31.95, 1e-4);
    EXPECT_NEAR(perth->longitude, 115.87, 1e-4);
    EXPECT_NEAR(perth->utcOffset, 8.0, 1e-4);
    // Same entity, other answers: zone 30, longitude 132.33 and offset 10 here, against 29, 115.87
    // and 8 for VK6ABC. Reading these from one shared record would fail one of the two.
    const std::optional<CallCountry> sydney = file.Find("VK2ABC");
    ASSERT_TRUE(sydney);
    EXPECT_EQ(sydney->cqZone, 30);
    EXPECT_NEAR(sydney->longitude, 132.33, 1e-4);
    EXPECT_NEAR(sydney->utcOffset, 10.0, 1e-4);
}

TEST(CountryFile, EntityNumbersTieTheWaeListToItsDxccEntity) {
    const CountryFile bare = TestFile(false);
    const Entity& sicily = bare.entities()[3];
    EXPECT_EQ(sicily.dxcc, 0);
    // The addresses are compared, so the answer has to be the very same object in the file's list
    // and not an equal copy.
    EXPECT_EQ(&bare.DxccEntity(sicily), &sicily);  // without numbers, nothing ties it to Italy
    EXPECT_EQ(bare.EntityOfNumber(248), nullptr);

    const CountryFile file = TestFile(true);
    ASSERT_TRUE(file.hasEntityNumbers());
    // Sicily carries Italy's number, 248, and that shared number is what leads DxccEntity from IT9
    // to I.
    EXPECT_EQ(file.entities()[3].dxcc, 248);
    EXPECT_EQ(file.DxccEntity(file.entities()[3]).prefix, "I");
    // Two entities now have the number 248; the one on the DXCC list must answer, not the one that
    // is WAE only.
    EXPECT_EQ(file.EntityOfNumber(248)->prefix, "I");
    EXPECT_EQ(file.EntityOfNumber(110)->prefix, "KH6");
    // Zero, a negative number, unused ones and one far too large all give null instead of failing.
    // RouteOf is likewise handed 0 and 777 and must fall back to the call.
    for (const int none : {0, -1, 1, 999, 1000, 100000}) EXPECT_EQ(file.EntityOfNumber(none), nullptr) << none;
}

TEST(CountryFile, AFileCutShortOrMalformedIsOneMessageNamingTheLine) {
    const std::string header = "Mauritius:                39:  53:  AF:  -20.35:   -57.50:    -4.0:  3B8:\n";
    // More prefixes than the tree of a country file holds.
    std::string crowded = header + "    ";
    // Makes 80000 different four-letter prefixes by writing i in base 26, with A for 0: 0 gives
    // AAAA, 27 gives AABB and 79999 gives EOIX. Four letters allow 456976 combinations, so none
    // repeats and each one needs room of its own.
    for (int i = 0; i < 80000; ++i) {
        if (i > 0) crowded += ',';
        for (const int place : {17576, 676, 26, 1}) crowded += static_cast<char>('A' + i / place % 26);
    }

    struct Case {
        // A std::string and not a C string, because one row holds a NUL byte that would otherwise
        // end the text early.
        std::string text;
        const char* message;
    };
    for (const Case& c : {
             Case{"", "cty.dat:1: no entity line: not a country file"},
             Case{"\n\n", "cty.dat:2: no entity line: not a country file"},
             Case{header, "cty.dat:1: the file ends before the ';' that ends the prefixes of \"Mauritius\""},
             Case{header + "    3B8,\n    3B9,\n",
                  "cty.dat:3: the file ends before the ';' that ends the prefixes "
                  "of \"Mauritius\""},
             Case{header + "    3B8;\nIsrael:  20:  39:  AS:",
                  "cty.dat:3: not an entity line (name: CQ zone: ITU "
                  "zone: continent: latitude: longitude: UTC offset: "
                  "prefix:)"},
             Case{"Mauritius: 41: 53: AF: -20.35: -57.50: -4.0: 3B8:\n 3B8;",
                  "cty.dat:1: bad CQ zone \"41\" (1 to 40)"},
             Case{"Mauritius: 39: x: AF: -20.35: -57.50: -4.0: 3B8:\n 3B8;", "cty.dat:1: bad ITU zone \"x\" (1 to 90)"},
             Case{"Mauritius: 39: 53: XX: -20.35: -57.50: -4.0: 3B8:\n 3B8;",
                  "cty.dat:1: bad continent \"XX\" (AF, AN, AS, EU, NA, OC or SA)"},
             Case{"Mauritius: 39: 53: AF: -95: -57.50: -4.0: 3B8:\n 3B8;", "cty.dat:1: bad latitude \"-95\""},
             Case{"Mauritius: 39: 53: AF: -20.35: 1e3: -4.0: 3B8:\n 3B8;", "cty.dat:1: bad longitude \"1e3\""},
             Case{"Mauritius: 39: 53: AF: -20.35: -57.50: -4.0: 3B-8:\n 3B8;",
                  "cty.dat:1: bad primary prefix \"3B-8\""},
             Case{"Mauritius: 39: 53: AF: -20.35: -57.50: -4.0: 3B8: 9:\n 3B8;",
                  "cty.dat:1: more than eight fields in the entity line"},
             Case{header + "    3B8,,3B9;", "cty.dat:2: an empty prefix"},
             Case{header + "    3B8,3B-9;", "cty.dat:2: a prefix with a character it cannot hold: \"3B-9\""},
             Case{header + "    =;", "cty.dat:2: a prefix without letters or digits: \"=\""},
             Case{header + "    3B8(39;", "cty.dat:2: an override not closed in \"3B8(39\""},
             Case{header + "    3B8(41);", "cty.dat:2: a bad CQ zone in \"3B8(41)\""},
             Case{header + "    3B8<-20.35>;", "cty.dat:2: a bad place in \"3B8<-20.35>\""},
             Case{header + "    3B8{XX};", "cty.dat:2: a bad continent in \"3B8{XX}\""},
             Case{header + "    3B8; 3B9;", "cty.dat:2: text after the ';' that ends the prefixes"},
             Case{header + "    3B8,\n\x01"
                           "3B9;",
                  "cty.dat:3: a control character in the line"},
             Case{header + std::string("    3B8,\0;", 10), "cty.dat:2: a control character in the line"},
             Case{crowded + ";", "cty.dat:2: more prefixes than a country file holds"},
         })
        EXPECT_EQ(test::FailureOf([&] { CountryFile::Parse(c.text, "cty.dat"); }), c.message) << c.text.substr(0, 99);
}

TEST(CountryFile, WindowsLineEndsAByteOrderMarkAndBlankLinesAreRead) {
    const CountryFile file = CountryFile::Parse(
        "\xEF\xBB\xBF\r\nIsrael: 20: 39: AS: 31.32: -34.82: -2.0: 4X:\r\n\r\n    4X,\r\n    4Z;\r\n", "cty.dat");
    EXPECT_EQ(file.entities().size(), 1u);
    // 4Z is the second prefix, on a line of its own, so this also shows that the carriage return
    // before it did not cut the list short or stick to a prefix.
    EXPECT_EQ(PrefixOf(file, "4Z5AB"), "4X");
    // No release entry gives an empty string, not a failure; LoadCountries then dates the file by
    // its last change.
    EXPECT_EQ(file.release(), "");
}

TEST(CountryFile, EntityNumbersThatCannotBeReadNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {
             Case{"", "cty.csv:1: no entity numbers: not a file of them"},
             Case{"3B8,Mauritius,165;\n",
                  "cty.csv:1: not a line of entity numbers (prefix,name,number,continent,CQ,"
                  "ITU,latitude,longitude,offset,prefixes)"},
             Case{"3B8,Mauritius,165,AF,39,53,-20.35,-57.50,-4.0,3B8;\n4X,Israel,x,AS,20,39,31.32,-34.82,-2.0,4X;",
                  "cty.csv:2: bad entity number \"x\""},
             Case{"3B8,Mauritius,0,AF,39,53,-20.35,-57.50,-4.0,3B8;", "cty.csv:1: bad entity number \"0\""},
             Case{"3-B8,Mauritius,165,AF,39,53,-20.35,-57.50,-4.0,3B8;", "cty.csv:1: bad primary prefix \"3-B8\""},
         }) {
        // A new file for each row, so that numbers taken before a failure in one row cannot reach
        // the next.
        CountryFile file = TestFile(false);
        EXPECT_EQ(test::FailureOf([&] { file.TakeEntityNumbers(c.text, "cty.csv"); }), c.message) << c.text;
    }
    // A name with commas in it is read all the same.
    CountryFile file = TestFile(false);
    // Counted from the left, the third field would be " Rep. of" and not 165, so the commas in the
    // name must not shift the number.
    file.TakeEntityNumbers("3B8,Mauritius, Rep. of,165,AF,39,53,-20.35,-57.50,-4.0,3B8;\n", "cty.csv");
    EXPECT_EQ(file.entities()[0].dxcc, 165);
}

}  // namespace
}  // namespace qsl::countries
