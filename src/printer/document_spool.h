// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A document spooled into a file of no name as it is made (a page run's
// PDF, its pages written there as they are drawn), and read back a piece at
// a time as a device sends it: a run of any length holds a piece of it at
// a time. The file is the process's alone and goes with it, also when the
// process is killed.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "files/file_handle.h"

namespace qsl {

class DocumentSpool {
public:
    // The most bytes a piece read back holds.
    static constexpr std::size_t kPiece = std::size_t{256} << 10;

    // A new spool, empty, in the temporary directory ($TMPDIR, else /tmp).
    // Throws FileFailure.
    DocumentSpool();
    DocumentSpool(DocumentSpool&&) noexcept = default;
    DocumentSpool& operator=(DocumentSpool&&) noexcept = default;

    // Adds `bytes` at the end. Throws FileFailure (the disk full, ...).
    void Append(std::string_view bytes);
    // Writes out what Append holds back: before the spool is read.
    void Finish();

    // The bytes appended.
    std::size_t size() const { return size_; }
    // Hands the bytes on in order, a piece of at most kPiece at a time, once
    // the spool is finished. Throws FileFailure when it cannot be read back,
    // and what `take` throws.
    void ForEachPiece(const std::function<void(std::string_view piece)>& take) const;
    // The bytes whole, for a device that takes a document only so.
    std::string Whole() const;

private:
    FileHandle file_;
    std::string pending_;  // appended, not yet written: the file takes few large writes
    std::size_t size_ = 0;
};

}  // namespace qsl
