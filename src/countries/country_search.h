// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a station's country files are found, and reading them once a run:
// cty.dat (and cty.csv, for the ADIF entity numbers) from the station
// directory, else the user's ~/.config/qslprint/, else Debian's
// hamradio-files in /usr/share/hamradio-files/. A newer file dropped into
// the station's or the user's directory is used over the packaged one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "countries/country_file.h"

namespace qsl::countries {

inline constexpr std::string_view kSystemCountryDirectory = "/usr/share/hamradio-files";

// A country file is a few hundred KiB; one much larger is something else.
inline constexpr std::size_t kLargestCountryFile = 4 * 1024 * 1024;

// The directories looked in, in order, for the station directory
// `station` ("" or "." for the current one).
std::vector<std::string> CountryDirectories(const std::string& station);

// The country files of a run, as read.
struct StationCountries {
    CountryFile countries;
    std::string path;         // the cty.dat read
    std::string numbersPath;  // the cty.csv read; empty when none was found
    std::string date;         // the release the file names, else the day it was last changed (UTC)
};

// Reads the first cty.dat of `directories`, and the first cty.csv; nothing
// when no directory holds a cty.dat. Only a plain file of at most
// kLargestCountryFile bytes is read, or a link to one of the link's owner.
// Throws Failure with one message that names the file and, for its text,
// the line: "cty.dat:12: bad CQ zone \"x\" (1 to 40)", "PATH: not a plain
// file", "PATH: not your file", "PATH: too large for a country file".
std::optional<StationCountries> LoadCountries(const std::vector<std::string>& directories);

}  // namespace qsl::countries
