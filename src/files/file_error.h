// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message texts of failed file operations, as the operator reads them.

#include <string>
#include <string_view>

#include "files/failure.h"

namespace qsl {

// The text for a system error number: ENOENT "File not found", ENOSPC
// "Disk full", and so on; anything unknown is "Disk-media error".
std::string FileErrorText(int error);

// The text for a file that is there but is not what it should be: a
// picture or profile of the wrong size, or a device in a file's place.
inline constexpr std::string_view kBadFileMode = "Bad file mode";

// A failed file operation: the operator's text, and the system's error
// number for whoever must tell the failures apart.
class FileFailure : public Failure {
public:
    explicit FileFailure(int error);
    int error() const { return error_; }

private:
    int error_;
};

// Throws FileFailure(error), whose text is FileErrorText(error).
[[noreturn]] void ThrowFileError(int error);

}  // namespace qsl
