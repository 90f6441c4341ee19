// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files that no crash can leave damaged: a file replaced whole goes through a
// temporary file in the same directory that is flushed to disk and renamed
// over the old one; bytes appended are flushed before the call returns, and
// an append that fails takes back what it wrote.

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "files/failure.h"
#include "files/file_handle.h"

namespace qsl {

// Where the bytes of a save go on their way to the disk. The real one calls
// write(2) and fsync(2); tests put a full disk in its place.
class FileOutput {
public:
    virtual ~FileOutput() = default;
    // As write(2): the bytes taken, or -1 with errno set.
    virtual long Write(int fd, const char* data, std::size_t size);
    // As fsync(2): 0, or -1 with errno set.
    virtual int Sync(int fd);
};

// Replaces the file at `path` with `bytes`. A failure ("Path/File access
// error", "Disk full", ...) leaves the old file as it was and no temporary
// file behind. A symbolic link to a plain file stays a link: the file it
// names is the one replaced. An existing file keeps its owner, group and
// permission bits. The temporary files of saves that were killed half-way
// ("NAME.tmpPID-N" of a process that no longer runs) are removed first,
// which lists the directory, unless the caller sees to them itself
// (Leftovers::CallersOwn: it called RemoveStaleTemporaries once already).
enum class Leftovers { Removed, CallersOwn };
void ReplaceFileWhole(const std::string& path, std::string_view bytes, FileOutput& output,
                      Leftovers leftovers = Leftovers::Removed);
void ReplaceFileWhole(const std::string& path, std::string_view bytes);
// Bytes that come a piece at a time: `pieces(take)` hands each piece to
// `take`, in order (a document read back from its spool). What it throws
// stops the save as a failure does.
using BytePieces = std::function<void(const std::function<void(std::string_view piece)>& take)>;
void ReplaceFileWhole(const std::string& path, const BytePieces& pieces, FileOutput& output,
                      Leftovers leftovers = Leftovers::Removed);
void ReplaceFileWhole(const std::string& path, const BytePieces& pieces);

// A file of the program's own, opened: the handle (-1 for a file that is
// not there and was not to be made), whether this call made it, and its
// status as opened.
struct OwnFile {
    FileHandle handle{-1};
    bool created = false;
    struct stat status {};
};

// A file of the program's own that is refused for what stands in its
// place: "NAME: not a plain file", "NAME: not your file". Its text names the
// file itself.
class FileRefused : public Failure {
public:
    FileRefused(const std::string& path, const char* why);
};

// Opens `path` with `flags` (O_RDONLY, O_RDWR, O_WRONLY | O_APPEND, ...),
// but only a plain file, or a symbolic link to a plain file that belongs to
// the link's owner: a file that nobody but its owner could have put there.
// A missing file is made (mode 0644 less the umask) when `create` says so;
// one without a write permission bit is not opened to be written, also for
// root.
// Throws FileRefused "NAME: not a plain file" (a device, named pipe,
// directory, a link to one or a dangling link), "NAME: not your file" (a link
// to a file of another owner), or the disk's message; NAME is the last part
// of `path`.
OwnFile OpenOwnFile(const std::string& path, int flags, bool create);

// Appends `bytes` through `fd` (opened with O_APPEND) to a file that holds
// `size` bytes, and flushes them to disk. A failure cuts the file back to
// `size`, taking away only what this call wrote, and throws the disk's
// message.
void AppendAndSync(int fd, off_t size, std::string_view bytes, FileOutput& output);

// Makes a new file at `path` holding `bytes`, flushed to disk with its
// directory entry; the file appears at `path` whole or not at all. False,
// with nothing left behind, when the name is taken.
bool CreateNewFile(const std::string& path, std::string_view bytes, FileOutput& output);

// Removes what saves of `path` that were killed half-way left behind (see
// ReplaceFileWhole); returns how many files went.
int RemoveStaleTemporaries(const std::string& path);

// Makes the entries of the directory that holds `path` durable: a file
// made or renamed there survives a power cut. A directory that cannot be
// synced is let be.
void SyncDirectoryOf(const std::string& path);

// Takes the exclusive flock(2) of `fd`, waiting up to `wait` for another
// holder to let it go. False when the wait ran out. `whileWaiting` is
// called between tries (every 10 ms); it may throw to give the wait up.
bool LockWithin(int fd, std::chrono::milliseconds wait, const std::function<void()>& whileWaiting = {});

}  // namespace qsl
