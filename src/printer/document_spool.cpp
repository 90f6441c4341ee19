// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/document_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "files/file_error.h"
#include "files/file_io.h"

namespace qsl {

namespace {

// A file of no name, opened to read and write, in the temporary directory.
int NamelessFile() {
    const char* variable = std::getenv("TMPDIR");
    const std::string directory = variable != nullptr && *variable != '\0' ? variable : "/tmp";
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system that makes no such file: a named one, unlinked at once.
    std::string name = directory + "/qslprint-spool-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named < 0) ThrowFileError(errno);
    ::unlink(name.c_str());
    return named;
}

}  // namespace

DocumentSpool::DocumentSpool() : file_(NamelessFile()) {}

void DocumentSpool::Append(std::string_view bytes) {
    pending_.append(bytes);
    size_ += bytes.size();
    if (pending_.size() >= kPiece) Finish();
}

void DocumentSpool::Finish() {
    WriteAll(file_.get(), pending_);
    pending_.clear();
}

void DocumentSpool::ForEachPiece(const std::function<void(std::string_view piece)>& take) const {
    std::vector<char> piece(kPiece);
    for (std::size_t at = 0; at < size_;) {
        const std::size_t got = ReadSomeAt(file_.get(), static_cast<off_t>(at), piece.data(), piece.size());
        if (got == 0) ThrowFileError(EIO);  // shorter than what was written to it
        take(std::string_view(piece.data(), got));
        at += got;
    }
}

std::string DocumentSpool::Whole() const {
    std::string bytes;
    bytes.reserve(size_);
    ForEachPiece([&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

}  // namespace qsl
