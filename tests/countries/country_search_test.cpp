// SPDX-License-Identifier: GPL-3.0-or-later
#include "countries/country_search.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "support/country_files.h"
#include "support/failure_text.h"
#include "support/station_dir.h"

namespace qsl::countries {
namespace {

namespace fs = std::filesystem;

// The station ("."), a user's directory and a system's, in a test's own
// directory.
const std::vector<std::string> kDirectories = {".", "user/qslprint", "system"};

// Gives each test a fresh station directory with the user's and the system's directories inside
// it, all still without country files. The paths in kDirectories are relative, so the tests depend
// on the station directory being the current one.
class CountrySearch : public ::testing::Test {
protected:
    CountrySearch() {
        // Members are constructed before this body runs, even one declared below it, so station_
        // already exists and these relative paths land inside it.
        fs::create_directories("user/qslprint");
        fs::create_directory("system");
    }
    test::StationDir station_;
};

// A country file of one entity, its name telling which file was read.
std::string OneEntity(const std::string& name) { return name + ": 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL;\n"; }

// Files are added from the weakest place to the strongest, and each new one must win over those
// already there. The earlier files stay, so a wrong order of search shows up as the wrong path or
// name.
TEST_F(CountrySearch, TheStationsFileBeatsTheUsersWhichBeatsTheSystems) {
    EXPECT_FALSE(LoadCountries(kDirectories));
    station_.Write("system/cty.csv", test::kTestEntityNumbers);
    EXPECT_FALSE(LoadCountries(kDirectories)) << "numbers alone are no country file";

    station_.Write("system/cty.dat", test::kTestCountryFile);
    std::optional<StationCountries> loaded = LoadCountries(kDirectories);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->path, "system/cty.dat");
    EXPECT_EQ(loaded->numbersPath, "system/cty.csv");
    EXPECT_EQ(loaded->date, "2024-06-11");  // the release the file names
    EXPECT_EQ(loaded->countries.entities().size(), 10u);
    // The number 248 can only come from cty.csv, so this proves that the second file was read into
    // the first.
    EXPECT_EQ(loaded->countries.EntityOf("IT9ABC")->dxcc, 248);

    // A file without a release entry is dated by its last change.
    station_.Write("user/qslprint/cty.dat", OneEntity("User"));
    // One time for access and one for change. At noon UTC the date is the 15th in local time as
    // well, from twelve hours behind UTC to just short of twelve ahead.
    const timeval times[2] = {{1710504000, 0}, {1710504000, 0}};  // 2024-03-15 12:00 UTC
    ASSERT_EQ(::utimes("user/qslprint/cty.dat", times), 0);
    loaded = LoadCountries(kDirectories);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->path, "user/qslprint/cty.dat");
    EXPECT_EQ(loaded->countries.entities()[0].name, "User");
    EXPECT_EQ(loaded->date, "2024-03-15");
    // The two files are searched for separately: the list now comes from the user's directory
    // while the numbers still come from the system's.
    EXPECT_EQ(loaded->numbersPath, "system/cty.csv");

    station_.Write("cty.dat", OneEntity("Station"));
    loaded = LoadCountries(kDirectories);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->path, "cty.dat");
    EXPECT_EQ(loaded->countries.entities()[0].name, "Station");
}

TEST_F(CountrySearch, ABadFileIsOneMessageNamingItAndNoOtherFileIsTakenInstead) {
    // This good file stays in place to the end, so falling back to it would give no message and
    // fail the checks.
    station_.Write("system/cty.dat", test::kTestCountryFile);
    // Loads anew at each call, so it sees whatever the directories hold at that moment.
    const auto failure = [] { return test::FailureOf([] { LoadCountries(kDirectories); }); };

    // Opening a FIFO to read normally waits for a writer, so a loader that opened it that way
    // before looking at its kind would hang here.
    ASSERT_EQ(::mkfifo("cty.dat", 0644), 0);
    EXPECT_EQ(failure(), "cty.dat: not a plain file");
    station_.Remove("cty.dat");
    // The link is judged by what it leads to, a device. The next case is a directory, which has to
    // be refused in the same words.
    fs::create_symlink("/dev/null", "cty.dat");
    EXPECT_EQ(failure(), "cty.dat: not a plain file");
    station_.Remove("cty.dat");
    fs::create_directory("user/qslprint/cty.dat");
    EXPECT_EQ(failure(), "user/qslprint/cty.dat: not a plain file");
    fs::remove("user/qslprint/cty.dat");

    // Huge: a sparse file past the bound is not read through.
    { std::ofstream{"cty.dat"}; }
    // Growing the file this way leaves a hole, so it takes almost no disk space while its size is
    // one byte past the bound.
    ASSERT_EQ(::truncate("cty.dat", static_cast<off_t>(kLargestCountryFile) + 1), 0);
    EXPECT_EQ(failure(), "cty.dat: too large for a country file");
    station_.Remove("cty.dat");

    station_.Write("user/qslprint/cty.dat", std::string(test::kTestCountryFile.substr(0, 270)));
    EXPECT_EQ(failure(),
              "user/qslprint/cty.dat:6: the file ends before the ';' that ends the prefixes of "
              "\"Fed. Rep. of Germany\"");
    station_.Remove("user/qslprint/cty.dat");
    // The number ends in the letter O, not a zero. The system's country list is good, yet bad
    // numbers still fail the whole load.
    station_.Write("cty.csv", "DL,Fed. Rep. of Germany,23O,EU,14,28,51.00,-10.00,-1.0,DL;\n");
    EXPECT_EQ(failure(), "cty.csv:1: bad entity number \"23O\"");
    station_.Remove("cty.csv");

    // Skipping leaves the test at once, so this case has to come last or the ones after it would
    // not run for ordinary users.
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    station_.Write("theirs.dat", test::kTestCountryFile);
    ASSERT_EQ(::chown("theirs.dat", 65534, 65534), 0);
    // The link belongs to the user running the test and only its target to someone else, so the
    // owner must be taken from the target.
    fs::create_symlink(station_.File("theirs.dat"), "cty.dat");
    EXPECT_EQ(failure(), "cty.dat: not your file");
}

TEST_F(CountrySearch, TheUsersDirectoryIsUnderTheUsersSettings) {
    // Runs CountryDirectories under the given settings, null meaning unset, and puts the old ones
    // back before returning, so that other tests in the process are not affected.
    const auto directoriesWith = [](const char* config, const char* home) {
        // Copied into a string, because the pointer from getenv may no longer hold the old value
        // once setenv has run.
        const std::string oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        config ? ::setenv("XDG_CONFIG_HOME", config, 1) : ::unsetenv("XDG_CONFIG_HOME");
        home ? ::setenv("HOME", home, 1) : ::unsetenv("HOME");
        std::vector<std::string> directories = CountryDirectories("station");
        oldConfig.empty() ? ::unsetenv("XDG_CONFIG_HOME") : ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        oldHome.empty() ? ::unsetenv("HOME") : ::setenv("HOME", oldHome.c_str(), 1);
        return directories;
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(directoriesWith(nullptr, "/home/tom"),
              (List{"station", "/home/tom/.config/qslprint", "/usr/share/hamradio-files"}));
    // XDG_CONFIG_HOME wins over HOME and is used without ".config" in between.
    EXPECT_EQ(directoriesWith("/etc/tom", "/home/tom"),
              (List{"station", "/etc/tom/qslprint", "/usr/share/hamradio-files"}));
    // With neither variable the user's entry is left out, not built from an empty path.
    EXPECT_EQ(directoriesWith(nullptr, nullptr), (List{"station", "/usr/share/hamradio-files"}));
}

// Debian's hamradio-files: every prefix and exact call of cty.csv, read
// apart from cty.dat here, takes the entity that cty.csv lists it under (or,
// for a call that two entities list, one of the same ADIF number).
TEST(DebianCountryFile, EveryPrefixAndCallTakesTheEntityItIsListedUnder) {
    const std::string directory(kSystemCountryDirectory);
    if (!fs::exists(directory + "/cty.dat") || !fs::exists(directory + "/cty.csv"))
        GTEST_SKIP() << "Debian's hamradio-files is not installed (apt-get install hamradio-files)";
    const std::optional<StationCountries> loaded = LoadCountries({directory});
    ASSERT_TRUE(loaded);
    const CountryFile& countries = loaded->countries;
    EXPECT_GT(countries.entities().size(), 300u);
    EXPECT_EQ(loaded->date.size(), 10u);
    // An entity left at 0 would mean that cty.csv has no line for a prefix in cty.dat.
    for (const Entity& entity : countries.entities()) EXPECT_NE(entity.dxcc, 0) << entity.prefix;

    std::ifstream csv(directory + "/cty.csv");
    std::map<std::string, std::set<int>> listedUnder;
    for (std::string line; std::getline(csv, line);) {
        const std::size_t lastComma = line.rfind(',');
        std::size_t third = line.size();
        // Steps back over eight commas from the end, to the one before the number; a name may hold
        // commas, so counting from the left would not do. In
        // "3B8,Mauritius,165,AF,39,53,-20.35,-57.50,-4.0,3B8;" it stops after "Mauritius", and
        // atoi reads 165 up to the next comma.
        for (int i = 0; i < 8; ++i) third = line.rfind(',', third - 1);
        const int number = std::atoi(line.c_str() + third + 1);
        std::istringstream keys(line.substr(lastComma + 1));
        for (std::string key; keys >> key;) {
            // Cuts off overrides and the closing ';', so that "3B8(39);" would become "3B8". A key
            // with none of these is kept whole, as find_first_of then gives npos.
            key = key.substr(0, key.find_first_of("([<{~;"));
            // The '=' of an exact call is no part of the call and has to go before the lookup. A
            // set holds the numbers, since two entities may list the same key.
            listedUnder[key.front() == '=' ? key.substr(1) : key].insert(number);
        }
    }
    // Without a floor, a csv that was misread or empty would let the loop below pass without
    // checking anything.
    ASSERT_GT(listedUnder.size(), 20000u);
    for (const auto& [key, numbers] : listedUnder) {
        const Entity* entity = countries.EntityOf(key);
        ASSERT_NE(entity, nullptr) << key;
        // Numbers are compared and not prefixes, so a call listed under both Italy and Sicily may
        // answer with either, as they share one number.
        EXPECT_TRUE(numbers.count(entity->dxcc)) << key << " gives " << entity->prefix;
    }
}

}  // namespace
}  // namespace qsl::countries
