#pragma once
// Files that no crash can leave damaged: a file replaced whole goes through a
// temporary file in the same directory that is flushed to disk and renamed
// over the old one; bytes appended are flushed before the call returns.

#include <cstddef>
#include <string>
#include <string_view>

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
// (their process no longer runs) are removed first.
void ReplaceFileWhole(const std::string& path, std::string_view bytes, FileOutput& output);
void ReplaceFileWhole(const std::string& path, std::string_view bytes);

// Appends `bytes` to the file at `path` (created when missing) and flushes
// it to disk. `wholeLength`, given the file as it stands, says how much of
// it is whole: a tail past that (an earlier append cut short by a crash) is
// cut off first, so the new bytes never follow half a record.
void AppendDurably(const std::string& path, std::string_view bytes, std::size_t (*wholeLength)(std::string_view),
                   FileOutput& output);

}  // namespace qsl
