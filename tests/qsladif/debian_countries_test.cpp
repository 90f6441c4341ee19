// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif with Debian's hamradio-files and no country file of the user's:
// the countries of logs of real calls come out as that file gives them.
// The calls are those of the lists beside it: the DARC's DOK database
// (WAG_call_history.txt, stations of Germany) and the contest calls of
// MASTER.SCP (stations everywhere).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "countries/country_search.h"
#include "tool_station.h"

namespace qsl::qsladif {
namespace {

namespace fs = std::filesystem;

// Every `step`-th call of the list `name` of hamradio-files (its first
// column; '#' lines are comments).
std::vector<std::string> ListedCalls(const std::string& name, std::size_t step) {
    std::ifstream list(std::string(countries::kSystemCountryDirectory) + "/" + name);
    std::vector<std::string> calls;
    std::size_t seen = 0;
    for (std::string line; std::getline(list, line);) {
        const std::string call = line.substr(0, line.find_first_of(", \r"));
        if (call.empty() || call.front() == '#') continue;
        if (seen++ % step == 0) calls.push_back(call);
    }
    return calls;
}

std::string LogOf(const std::vector<std::string>& calls) {
    std::string log;
    int minute = 0;
    for (const std::string& call : calls) {
        const std::string time = std::to_string(1000 + minute++ % 60);
        log += "<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>20261220 <TIME_ON:4>" + time +
               " <BAND:3>20m <MODE:3>SSB <EOR>\n";
    }
    return log;
}

// A row of --list from its CALL column on, as ListedFromCall gives it: the
// call in its column of 12, and the country.
std::string RowOf(const std::string& call, const std::string& prefix) {
    std::string row = call + std::string(call.size() < 12 ? 12 - call.size() : 1, ' ') + prefix;
    while (row.ends_with(' ')) row.pop_back();
    return row.substr(0, 20);
}

// A station without a country file, whose user has none either.
class DebianCountries : public test::ToolStation {
protected:
    void SetUp() override {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (config != nullptr) savedConfig_ = config;
        for (const char* name : {"cty.dat", "cty.csv", "WAG_call_history.txt", "MASTER.SCP"})
            if (!fs::exists(std::string(countries::kSystemCountryDirectory) + "/" + name))
                GTEST_SKIP() << "Debian's hamradio-files is not installed (apt-get install hamradio-files)";
        fs::create_directory(dir_.File("config"));
        ::setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    }
    void TearDown() override {
        if (savedConfig_) ::setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }
    std::optional<std::string> savedConfig_;
};

TEST_F(DebianCountries, TheStationsOfTheDokDatabaseAreGermanys) {
    const std::vector<std::string> calls = ListedCalls("WAG_call_history.txt", 10);
    ASSERT_GT(calls.size(), 300u);
    dir_.Write("log.adi", LogOf(calls));
    ASSERT_EQ(Run({"--list", "--all", "log.adi"}), 0) << err_.str();
    const std::vector<std::string> rows = ListedFromCall(20);
    ASSERT_EQ(rows.size(), calls.size());
    for (std::size_t at = 0; at < rows.size(); ++at) EXPECT_EQ(rows[at], RowOf(calls[at], "DL")) << calls[at];
}

TEST_F(DebianCountries, ContestCallsOfEveryCountryTakeTheFilesEntities) {
    ASSERT_EQ(Run({"--cty"}), 0) << err_.str();
    EXPECT_TRUE(out_.str().starts_with("/usr/share/hamradio-files/cty.dat: ")) << out_.str();

    const std::vector<std::string> calls = ListedCalls("MASTER.SCP", 200);
    ASSERT_GT(calls.size(), 300u);
    dir_.Write("log.adi", LogOf(calls));
    const std::optional<countries::StationCountries> debian =
        countries::LoadCountries({std::string(countries::kSystemCountryDirectory)});
    ASSERT_TRUE(debian);
    const countries::CountryFile& file = debian->countries;

    ASSERT_EQ(Run({"--list", "--all", "log.adi"}), 0) << err_.str();
    const std::vector<std::string> rows = ListedFromCall(20);
    ASSERT_EQ(rows.size(), calls.size());
    std::map<std::string, std::size_t> cards;  // of each country, by its primary prefix
    std::size_t withoutCountry = 0;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const countries::Entity* entity = file.EntityOf(calls[at]);
        const std::string prefix = entity != nullptr ? file.DxccEntity(*entity).prefix : "";
        EXPECT_EQ(rows[at], RowOf(calls[at], prefix)) << calls[at];
        if (entity != nullptr) ++cards[prefix];
        else ++withoutCountry;
    }
    EXPECT_GT(cards.size(), 40u);

    // The bureau's bundles: one a country, in the order of the prefixes,
    // and the calls of no country last.
    ASSERT_EQ(Run({"--all", "--sort", "bureau", "-o", "labels.prn", "log.adi"}), 0) << err_.str();
    std::string expected = "qsladif: " + std::to_string(calls.size()) + " labels written\n";
    for (const auto& [prefix, count] : cards) {
        const auto entity = std::ranges::find_if(
            file.entities(), [&](const countries::Entity& one) { return one.prefix == prefix && !one.waeOnly; });
        ASSERT_NE(entity, file.entities().end()) << prefix;
        const std::string n = std::to_string(count);
        expected += "qsladif: bundle " + prefix + " " + entity->name + ": " + n +
                    (count == 1 ? " card, " : " cards, ") + n + (count == 1 ? " label\n" : " labels\n");
    }
    const std::string said = err_.str();
    EXPECT_EQ(said.substr(0, expected.size()), expected);
    if (withoutCountry > 0)
        EXPECT_TRUE(said.substr(expected.size())
                        .starts_with("qsladif: bundle of no country: " + std::to_string(withoutCountry)))
            << said;
    else EXPECT_EQ(said.size(), expected.size()) << said;
}

}  // namespace
}  // namespace qsl::qsladif
