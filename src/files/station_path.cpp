// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/station_path.h"

namespace qsl {

// Joins and splits paths as plain text, without asking the disk; a directory that already ends in
// a slash gets no second one.
std::string StationPath(const std::string& directory, std::string_view name) {
    if (directory.empty() || directory == ".") return std::string(name);
    return directory + (directory.back() == '/' ? "" : "/") + std::string(name);
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace qsl
