// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif's bureau order: the cards in bundles by the country of their
// route, with the tests' own country file in the station directory; the
// lines that sum the bundles up; --cty; and a country file that cannot be
// read, which stops a bureau run before a byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "countries/country_file.h"
#include "qsladif/sort_order.h"
#include "support/country_files.h"
#include "tool_station.h"

namespace qsl::qsladif {
namespace {

// A contact of 20 m SSB, with QSL_VIA and DXCC when they are given.
struct Logged {
    const char* call;
    const char* date;
    const char* via = "";
    const char* dxcc = "";
};

adif::Record Record(const Logged& logged) {
    adif::Record record;
    record.Set("CALL", logged.call);
    record.Set("QSO_DATE", logged.date);
    record.Set("TIME_ON", "1200");
    record.Set("BAND", "20m");
    record.Set("MODE", "SSB");
    if (*logged.via != '\0') record.Set("QSL_VIA", logged.via);
    if (*logged.dxcc != '\0') record.Set("DXCC", logged.dxcc);
    return record;
}

std::string Adif(const std::vector<Logged>& log) {
    std::string text;
    for (const Logged& logged : log) {
        const adif::Record record = Record(logged);
        for (const adif::FieldView field : record.fields())
            text += "<" + std::string(field.name) + ":" + std::to_string(field.value.size()) + ">" +
                    std::string(field.value) + " ";
        text += "<EOR>\n";
    }
    return text;
}

// A log of managers, portable calls, a WAE-only entity, a DXCC number that
// beats the call, and calls of no country.
const std::vector<Logged> kLog = {
    {"JA1XYZ", "20261205"},
    {"K1ABC/MM", "20261201"},  // at sea: no country
    {"DL1AA", "20261203"},
    {"W1AW", "20261204", "via DL5XX"},  // to its manager in Germany
    {"VK9XA", "20261202"},              // Christmas Island beats Australia's VK
    {"VK2ABC", "20261206"},
    {"XX9XX", "20261207"},                    // no prefix matches
    {"3B8CF", "20261208", "K1ABC (bureau)"},  // to its manager in the United States
    {"DL/K1ABC", "20261209"},                 // the prefix of the place: Germany
    {"IT9ABC", "20261210"},                   // Sicily is Italy's bundle
    {"K6XX", "20261211"},                     // an exact call of Hawaii
    {"K1ABC/4", "20261212", "direct only"},   // a call area of its own country; no route in QSL_VIA
    {"DL1AA", "20261201"},                    // the same station again, earlier
    {"N0CALL", "20261213", "", "339"},        // the record's DXCC: Japan
};

std::vector<std::string> Calls(const std::vector<adif::Record>& records) {
    std::vector<std::string> calls;
    for (const adif::Record& record : records) calls.push_back(record.Get("CALL") + "@" + record.Get("QSO_DATE"));
    return calls;
}

TEST(BureauOrder, BundlesByThePrimaryPrefixOfTheRoutesCountryEachByTheRoutesCall) {
    countries::CountryFile file = countries::CountryFile::Parse(qsl::test::kTestCountryFile, "cty.dat");
    file.TakeEntityNumbers(qsl::test::kTestEntityNumbers, "cty.csv");
    std::vector<adif::Record> records;
    for (const Logged& logged : kLog) records.push_back(Record(logged));
    SortRecords(records, SortOrder::Bureau, &file);
    EXPECT_EQ(Calls(records),
              (std::vector<std::string>{"DL/K1ABC@20261209", "DL1AA@20261201", "DL1AA@20261203",
                                        "W1AW@20261204",  // DL5XX
                                        "IT9ABC@20261210", "JA1XYZ@20261205", "N0CALL@20261213",
                                        "3B8CF@20261208",                     // K1ABC
                                        "K1ABC/4@20261212", "K6XX@20261211",  // Hawaii's exact call: KH6 after K
                                        "VK2ABC@20261206", "VK9XA@20261202", "K1ABC/MM@20261201", "XX9XX@20261207"}));
}

// A station directory with the tests' country file and the log above.
class BureauRun : public test::ToolStation {
protected:
    BureauRun() {
        dir_.Write("cty.dat", qsl::test::kTestCountryFile);
        dir_.Write("cty.csv", qsl::test::kTestEntityNumbers);
        dir_.Write("log.adi", Adif(kLog));
    }
};

TEST_F(BureauRun, ALineABundleSumsTheRunUp) {
    ASSERT_EQ(Run({"--sort", "bureau", "-o", "labels.prn", "log.adi"}), 0) << err_.str();
    EXPECT_EQ(err_.str(),
              "qsladif: 14 labels written\n"
              "qsladif: bundle DL Fed. Rep. of Germany: 4 cards, 4 labels\n"
              "qsladif: bundle I Italy: 1 card, 1 label\n"
              "qsladif: bundle JA Japan: 2 cards, 2 labels\n"
              "qsladif: bundle K United States: 2 cards, 2 labels\n"
              "qsladif: bundle KH6 Hawaii: 1 card, 1 label\n"
              "qsladif: bundle VK Australia: 1 card, 1 label\n"
              "qsladif: bundle VK9X Christmas Island: 1 card, 1 label\n"
              "qsladif: bundle of no country: 2 cards, 2 labels (K1ABC/MM, XX9XX)\n");
    // The strip's labels in that order: the callsign line of each.
    const std::string bytes = dir_.Read("labels.prn");
    EXPECT_LT(bytes.find("* *  DL/K1ABC  * *"), bytes.find("* *  W1AW  * *"));
    EXPECT_LT(bytes.find("* *  W1AW  * *"), bytes.find("* *  IT9ABC  * *"));
    EXPECT_LT(bytes.find("* *  VK9XA  * *"), bytes.find("* *  K1ABC/MM  * *"));
}

TEST_F(BureauRun, CtyNamesTheFileItsDateAndEntities) {
    ASSERT_EQ(Run({"--cty"}), 0) << err_.str();
    const std::string station = dir_.path().string();
    EXPECT_EQ(out_.str(),
              station + "/cty.dat: 2024-06-11, 10 entities, ADIF entity numbers from " + station + "/cty.csv\n");
}

TEST_F(BureauRun, ACountryFileThatCannotBeReadStopsABureauRunBeforeAByte) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string file = dir_.File("cty.dat");
    const std::string_view whole = qsl::test::kTestCountryFile;
    const std::vector<Case> cases = {
        {std::string(whole.substr(0, whole.find("4X,4Z;") + 5)), file + ":4: the file ends before the ';'"},
        {"Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL,D?;\n", file + ":2: a prefix with a character"},
        {std::string(5 << 20, ' '), file + ": too large for a country file"},
    };
    for (const Case& bad : cases) {
        dir_.Write("cty.dat", bad.text);
        EXPECT_EQ(Run({"--sort", "bureau", "-o", "labels.prn", "log.adi"}), 1);
        const std::string said = err_.str();
        EXPECT_TRUE(said.starts_with("qsladif: " + bad.message)) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(std::filesystem::exists(dir_.File("labels.prn")));
        // Without the bureau's order, the run needs no country file.
        EXPECT_EQ(Run({"--sort", "call", "-o", "-", "log.adi"}), 0) << err_.str();
    }
}

// The CALL, COUNTRY and VIA columns of --list's rows.
constexpr std::size_t kRouteColumns = 32;

TEST_F(BureauRun, ListShowsTheCountryAndTheManagerInTheBureausOrderWhenAsked) {
    ASSERT_EQ(Run({"--list", "log.adi"}), 0) << err_.str();
    EXPECT_TRUE(out_.str().starts_with("DATE        TIME  CALL        COUNTRY VIA         BAND")) << out_.str();
    const std::vector<std::string> logged = ListedFromCall(kRouteColumns);
    ASSERT_EQ(logged.size(), kLog.size());
    EXPECT_EQ(logged[0], "JA1XYZ      JA");
    EXPECT_EQ(logged[1], "K1ABC/MM");
    EXPECT_EQ(logged[3], "W1AW        DL      DL5XX");
    EXPECT_EQ(logged[7], "3B8CF       K       K1ABC");
    EXPECT_EQ(logged[9], "IT9ABC      I");   // Sicily's cards go in Italy's bundle
    EXPECT_EQ(logged[11], "K1ABC/4     K");  // "direct only" names no manager
    EXPECT_EQ(logged[13], "N0CALL      JA");

    ASSERT_EQ(Run({"--list", "--sort", "bureau", "log.adi"}), 0) << err_.str();
    const std::vector<std::string> sorted = ListedFromCall(kRouteColumns);
    ASSERT_EQ(sorted.size(), kLog.size());
    EXPECT_EQ(sorted.front(), "DL/K1ABC    DL");
    EXPECT_EQ(sorted[3], "W1AW        DL      DL5XX");
    EXPECT_EQ(sorted.back(), "XX9XX");
}

TEST_F(BureauRun, ABadCountryFileLeavesTheListWithoutCountriesButStopsItsBureauOrder) {
    dir_.Write("cty.dat", "Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL,D?;\n");
    const std::string problem = dir_.File("cty.dat") + ":2: a prefix with a character it cannot hold: \"D?\"";
    ASSERT_EQ(Run({"--list", "log.adi"}), 0) << err_.str();
    EXPECT_EQ(err_.str(), "qsladif: warning: " + problem + " (no country shown)\n");
    const std::vector<std::string> rows = ListedFromCall(kRouteColumns);
    ASSERT_EQ(rows.size(), kLog.size());
    EXPECT_EQ(rows[3], "W1AW                DL5XX");

    EXPECT_EQ(Run({"--list", "--sort", "bureau", "log.adi"}), 1);
    EXPECT_EQ(err_.str(), "qsladif: " + problem + "\n");
    EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace qsl::qsladif
