// SPDX-License-Identifier: GPL-3.0-or-later
#include "countries/country_search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "files/failure.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/safe_file.h"
#include "files/station_path.h"
#include "files/user_config.h"

namespace qsl::countries {

namespace {

// The bytes of the file at `path`, and its status; nothing when it is not
// there.
struct FileBytes {
    std::string text;
    struct stat status {};
};

std::optional<FileBytes> ReadCountryBytes(const std::string& path) {
    FileBytes bytes;
    try {
        const OwnFile file = OpenOwnFile(path, O_RDONLY, false);
        // A handle below 0 comes back only when nothing stands at the name; a refused or
        // unreadable file has thrown by now.
        if (file.handle.get() < 0) return std::nullopt;
        bytes.status = file.status;
        bytes.text = ReadToEnd(file.handle.get(), kLargestCountryFile);
    } catch (const FileFailure& failure) {
        // This handler must stand before the one for Failure, the base class of FileFailure. The
        // text of a system error names no file, so the whole path goes in front.
        throw Failure(path + ": " + failure.what());
    } catch (const Failure& refused) {
        // The refusal names the file by its last part: put its directory before it.
        const std::size_t slash = path.rfind('/');
        // For "/home/u/cty.dat" the refusal reads "cty.dat: not your file", and putting "/home/u/"
        // before it completes the path; a path without a slash gets nothing.
        throw Failure((slash == std::string::npos ? "" : path.substr(0, slash + 1)) + refused.what());
    }
    // ReadToEnd stops one byte past the limit, so a longer text is the sign of a larger file.
    // Thrown outside the try, the message gets its path once.
    if (bytes.text.size() > kLargestCountryFile) throw Failure(path + ": too large for a country file");
    return bytes;
}

std::string DayOf(std::time_t time) {
    std::tm day{};
    if (::gmtime_r(&time, &day) == nullptr) return {};
    char text[40];
    // tm_year counts from 1900 and tm_mon from 0: 123, 4 and 2 give "2023-05-02".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}

}  // namespace

std::vector<std::string> CountryDirectories(const std::string& station) {
    // The order is the precedence: LoadCountries takes the first hit.
    std::vector<std::string> directories{station.empty() ? "." : station};
    if (const std::optional<std::string> config = UserConfigDirectory()) directories.push_back(*config + "/qslprint");
    directories.emplace_back(kSystemCountryDirectory);
    return directories;
}

std::optional<StationCountries> LoadCountries(const std::vector<std::string>& directories) {
    std::optional<StationCountries> loaded;
    for (const std::string& directory : directories) {
        const std::string path = StationPath(directory, kCountryFileName);
        std::optional<FileBytes> bytes = ReadCountryBytes(path);
        // Only a missing file moves the search on; one that is refused or malformed throws, and no
        // later directory is tried.
        if (!bytes) continue;
        loaded.emplace(StationCountries{CountryFile::Parse(bytes->text, path), path, "", ""});
        loaded->date = loaded->countries.release();
        if (loaded->date.empty()) loaded->date = DayOf(bytes->status.st_mtime);
        break;
    }
    if (!loaded) return loaded;
    // The search starts again from the first directory, so the two files may come from different
    // ones. It runs after Parse because the numbers are joined to entities already read.
    for (const std::string& directory : directories) {
        const std::string path = StationPath(directory, kEntityNumbersFileName);
        const std::optional<FileBytes> bytes = ReadCountryBytes(path);
        if (!bytes) continue;
        loaded->countries.TakeEntityNumbers(bytes->text, path);
        loaded->numbersPath = path;
        break;
    }
    return loaded;
}

}  // namespace qsl::countries
