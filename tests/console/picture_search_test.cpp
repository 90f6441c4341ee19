// SPDX-License-Identifier: GPL-3.0-or-later
// Which file a picture is read from: the current directory first, then the
// installed picture directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/picture_search.h"
#include "support/station_dir.h"

namespace qsl {
namespace {

// Creates a picture entry in the current directory, in an installed directory, in both or in
// neither, and checks which path the search returns. The entry can be a file, a directory or a
// link to nothing, because the two places treat an unusable entry differently. Each case works in
// a fresh station directory, so both entries must be made before the search runs.
enum class Entry { None, File, Directory, DanglingLink };

struct SearchCase {
    const char* name;
    Entry inStation;
    Entry installed;
    bool giveDirectory;
    bool expectInstalled;
};

// Googletest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

void Make(const std::filesystem::path& path, Entry entry) {
    switch (entry) {
        case Entry::None: break;
        case Entry::File: std::ofstream(path) << "x"; break;
        case Entry::Directory: std::filesystem::create_directory(path); break;
        // The link's target does not exist, so a check that follows links reports nothing there
        // although the entry itself exists.
        case Entry::DanglingLink: std::filesystem::create_symlink("nowhere", path); break;
    }
}

class PictureSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(PictureSearch, StationFirstThenInstalled) {
    const SearchCase& c = GetParam();
    test::StationDir station;  // the current directory for the test
    const std::filesystem::path installed = station.path() / "installed";
    std::filesystem::create_directory(installed);
    Make(station.path() / "scr2.ovr", c.inStation);
    Make(installed / "scr2.ovr", c.installed);

    // An empty string stands for having no installed directory; the file is there all the same,
    // but must not be found.
    const std::string found = FindPicture("scr2.ovr", c.giveDirectory ? installed.string() : std::string());
    // When the station's entry is chosen, or nothing is found, the result is the bare name as
    // given, relative to the current directory. Only an installed picture comes back with its
    // directory in front.
    EXPECT_EQ(found, c.expectInstalled ? (installed / "scr2.ovr").string() : std::string("scr2.ovr"));
}

// An entry of whatever kind in the station hides the installed picture, even a dangling link. In
// the installed directory a dangling link does not count, and the search falls back to the bare
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureSearch,
    ::testing::Values(SearchCase{"station_file_wins", Entry::File, Entry::File, true, false},
                      SearchCase{"missing_in_station", Entry::None, Entry::File, true, true},
                      SearchCase{"in_neither_place", Entry::None, Entry::None, true, false},
                      // An entry that is no readable picture is the station's fault to report.
                      SearchCase{"station_directory_entry", Entry::Directory, Entry::File, true, false},
                      SearchCase{"station_dangling_link", Entry::DanglingLink, Entry::File, true, false},
                      SearchCase{"installed_dangling_link", Entry::None, Entry::DanglingLink, true, false},
                      SearchCase{"no_picture_directory", Entry::None, Entry::File, false, false}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The installed directory does hold a scr2.ovr, so a search by the last part of the name alone
// would wrongly find it.
TEST(PictureSearchName, NameWithASlashIsTakenAsWritten) {
    test::StationDir station;
    std::filesystem::create_directory(station.path() / "installed");
    std::ofstream(station.path() / "installed" / "scr2.ovr") << "x";
    EXPECT_EQ(FindPicture("sub/scr2.ovr", (station.path() / "installed").string()), "sub/scr2.ovr");
}

}  // namespace
}  // namespace qsl
