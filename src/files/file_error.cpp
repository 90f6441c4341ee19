// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_error.h"

#include <cerrno>

#include "files/failure.h"

namespace qsl {

std::string FileErrorText(int error) {
    switch (error) {
        case ENOENT: return "File not found";
        case EACCES:
        case EROFS:
        case EISDIR:
        case ENOTDIR: return "Path/File access error";
        case EPERM: return "Permission denied";
        case EMFILE:
        case ENFILE: return "Too many files";
        case ENOSPC:
        case EFBIG:  // past the file size limit
        case EDQUOT: return "Disk full";
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: return "Disk not ready";
        case EIO: return "Device I/O error";
        default: return "Disk-media error";
    }
}

// Several numbers share one text (EACCES and EISDIR read the same), so the number is kept beside
// it for callers that must tell them apart.
FileFailure::FileFailure(int error) : Failure(FileErrorText(error)), error_(error) {}

// Never returns, so functions such as EndOfLinks can end on this call without a return value.
void ThrowFileError(int error) { throw FileFailure(error); }

}  // namespace qsl
