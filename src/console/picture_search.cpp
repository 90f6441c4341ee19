// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/picture_search.h"

#include <sys/stat.h>

#include <cerrno>

namespace qsl {

namespace {

// Picks the path to open with two file-system probes: an entry in the current directory wins, and
// only when there is none is the installed copy looked for.
bool EntryMissing(const std::string& path) {
    struct stat entry {};
    // lstat does not follow links, so a dangling symlink counts as present, as does an error other
    // than ENOENT.
    return ::lstat(path.c_str(), &entry) != 0 && errno == ENOENT;
}

}  // namespace

std::string FindPicture(const std::string& fileName, const std::string& pictureDirectory) {
    if (pictureDirectory.empty() || fileName.find('/') != std::string::npos) return fileName;
    if (!EntryMissing(fileName)) return fileName;
    std::string installed = pictureDirectory;
    if (installed.back() != '/') installed += '/';
    installed += fileName;
    struct stat entry {};
    return ::stat(installed.c_str(), &entry) == 0 ? installed : fileName;
}

}  // namespace qsl
