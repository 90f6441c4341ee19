// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the programs read and write the bytes of files: opening a
// file to be read, reading it piece by piece or whole within a bound,
// writing all of a run of bytes, writing into a device or named pipe, and
// putting a file where a name says (by the safe save, core/safe_file.h, when
// a file is replaced). Every failure is a FileFailure carrying the system's
// error number, so that each program words it as it speaks.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_handle.h"
#include "files/safe_file.h"

namespace qsl {

// A file opened to be read, and its status as opened.
struct ReadFile {
    FileHandle handle{-1};
    struct stat status {};
};

// How an open waits for what stands at the name.
enum class OpenWait {
    No,   // not at all: a named pipe without a writer or a device cannot hold the caller up
    Yes,  // as open(2) does: a named pipe is opened once a writer comes
};

// Opens `path` to be read, links followed. Throws FileFailure.
ReadFile OpenToRead(const std::string& path, OpenWait wait = OpenWait::No);

// Opens `path` to be read as OpenToRead does (without waiting), for a
// caller that looks in several places: nothing, and no failure, where no
// file can be opened there.
std::optional<ReadFile> OpenToReadIfThere(const std::string& path);

// Opens `path` to be read, but only a plain file (a link to one too): a
// directory is FileFailure(EISDIR), anything else Failure "Bad file mode".
ReadFile OpenPlainFile(const std::string& path);

// Reads what `fd` holds next into `buffer`, up to `size` bytes: 0 at its
// end. A descriptor left non-blocking is waited on, not taken for a broken
// disk. Throws FileFailure.
std::size_t ReadSome(int fd, char* buffer, std::size_t size);

// Asks for a buffer of 1 MiB on the pipe `fd` that is read piece by piece:
// with the default 64 KiB the reader takes a quarter of a piece at a time
// and waits on the writer for each. A pipe whose buffer the system keeps
// as it is (over /proc/sys/fs/pipe-max-size) is read all the same.
void WidenPipe(int fd);

// Reads `size` bytes into `buffer`, fewer only where the file ends.
std::size_t ReadFull(int fd, char* buffer, std::size_t size);

// Reads up to `size` bytes at `offset`, as they come (pread(2)): 0 at the
// end of the file.
std::size_t ReadSomeAt(int fd, off_t offset, char* buffer, std::size_t size);

// Reads `size` bytes at `offset`; fewer where the file ends.
std::string ReadAt(int fd, off_t offset, std::size_t size);

// Reads `fd` to its end, but no more than `largest` + 1 bytes: a result
// longer than `largest` tells the caller that the file is too large.
std::string ReadToEnd(int fd, std::size_t largest);

// Writes all of `bytes` through `fd` (a write that takes nothing is
// ENOSPC). Throws FileFailure.
void WriteAll(int fd, std::string_view bytes);

// Writes `bytes` into what `path` is already (a device, a named pipe, a
// terminal), never replacing it. Opened without waiting, so a named pipe
// that nothing reads is refused at once, FileFailure(ENXIO), instead of
// holding the caller up.
void WriteIntoDevice(const std::string& path, std::string_view bytes);
void WriteIntoDevice(const std::string& path, const BytePieces& pieces);

// Puts `bytes` where `path` says. A plain file, or a name not taken yet, is
// replaced whole by the safe save; a symbolic link is followed, also to a
// file not made yet, and the file it names is the one saved; a device or a
// named pipe is written into (WriteIntoDevice); a directory is refused,
// FileFailure(EISDIR).
void PutFile(const std::string& path, std::string_view bytes);
void PutFile(const std::string& path, const BytePieces& pieces);

}  // namespace qsl
