// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which file a name or an open descriptor stands for, whatever the name:
// "P.ADI", "./P.ADI", a hard link and a symbolic link to it are one file.
// The tools use it to read a file named twice once, and to refuse an output
// that would overwrite one of their inputs.

#include <sys/stat.h>

#include <optional>
#include <string>

namespace qsl {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

inline FileIdentity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// The file that `path` names, links followed; nothing when there is none.
inline std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return IdentityOf(status);
}

// The file open on `fd`; nothing when the descriptor is closed.
inline std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return IdentityOf(status);
}

}  // namespace qsl
