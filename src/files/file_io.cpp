// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/failure.h"
#include "files/file_error.h"
#include "files/safe_file.h"

namespace qsl {

namespace {

// Waits until `fd` has something to read (or its end).
void WaitReadable(int fd) {
    pollfd ready{fd, POLLIN, 0};
    // A signal only restarts the wait. After any other failure of poll the caller simply reads
    // again, and that read reports what is wrong.
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {}
}

// The file that a symbolic link names when that file is not there yet:
// the links followed to their end. A name that is not a link is itself.
std::string EndOfLinks(const std::string& path) {
    std::filesystem::path at = path;
    // The bound ends a circle of links, such as a to b to a, with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        // A name with nothing behind it is no symbolic link either, so the loop ends there and
        // returns the name still to be made.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) return at.string();
        const std::filesystem::path target = std::filesystem::read_symlink(at, error);
        if (error) ThrowFileError(error.value());
        // A relative target counts from the directory of its link, not from the current one:
        // "/a/link" holding "b/P.ADI" leads to "/a/b/P.ADI".
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    ThrowFileError(ELOOP);
}

// Opens `path` to be read and takes its status; the error number where
// either fails.
int OpenInto(ReadFile& file, const std::string& path, OpenWait wait) {
    const int blocking = wait == OpenWait::No ? O_NONBLOCK : 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | blocking);
    if (fd < 0) return errno;
    // The handle owns the descriptor before fstat is tried, so a failure there still closes it
    // when the caller drops `file`.
    file.handle = FileHandle(fd);
    return ::fstat(fd, &file.status) == 0 ? 0 : errno;
}

}  // namespace

ReadFile OpenToRead(const std::string& path, OpenWait wait) {
    ReadFile file;
    if (const int error = OpenInto(file, path, wait); error != 0) ThrowFileError(error);
    return file;
}

std::optional<ReadFile> OpenToReadIfThere(const std::string& path) {
    ReadFile file;
    if (OpenInto(file, path, OpenWait::No) != 0) return std::nullopt;
    return file;
}

ReadFile OpenPlainFile(const std::string& path) {
    ReadFile file = OpenToRead(path);
    // open(2) lets a directory be opened for reading, so it is told apart here by its status.
    if (S_ISDIR(file.status.st_mode)) ThrowFileError(EISDIR);
    if (!S_ISREG(file.status.st_mode)) throw Failure(std::string(kBadFileMode));
    return file;
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowFileError(errno);
        // Reached only when a non-blocking descriptor has nothing yet; the loop then reads again,
        // so 0 is returned for the end alone, given a `size` above 0.
        WaitReadable(fd);
    }
}

void WidenPipe(int fd) {
    constexpr int kWidePipe = 1 << 20;
    // The size is only ever raised. On a descriptor that is no pipe both calls fail, which changes
    // nothing for the reads.
    if (::fcntl(fd, F_GETPIPE_SZ) < kWidePipe) (void)::fcntl(fd, F_SETPIPE_SZ, kWidePipe);
}

std::size_t ReadFull(int fd, char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t got = ReadSome(fd, buffer + filled, size - filled);
        // A short read is not the end, since a pipe hands over what it has; only 0 stops the
        // filling early.
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

std::size_t ReadSomeAt(int fd, off_t offset, char* buffer, std::size_t size) {
    for (;;) {
        // pread leaves the descriptor's own position alone, so these reads do not disturb ReadSome
        // on the same descriptor.
        const ssize_t count = ::pread(fd, buffer, size, offset);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) ThrowFileError(errno);
    }
}

std::string ReadAt(int fd, off_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const std::size_t count = ReadSomeAt(fd, offset + static_cast<off_t>(got), bytes.data() + got, size - got);
        if (count == 0) break;
        got += count;
    }
    // Cuts off the zero bytes that were never overwritten when the file ended early.
    bytes.resize(got);
    return bytes;
}

std::string ReadToEnd(int fd, std::size_t largest) {
    std::string bytes;
    struct stat status {};
    // The size only saves regrowing the string; the loop below decides what is read, also when the
    // file grows meanwhile or has no known size.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        bytes.reserve(std::min(static_cast<std::size_t>(status.st_size), largest) + 1);
    char block[65536];
    while (bytes.size() <= largest) {
        // Never asks for more than one byte past the limit: with `largest` 4 and 3 bytes held it
        // asks for 2, and at 5 bytes the loop ends.
        const std::size_t got = ReadSome(fd, block, std::min(sizeof block, largest + 1 - bytes.size()));
        if (got == 0) break;
        bytes.append(block, got);
    }
    return bytes;
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 sets no errno, and repeating it could go on for ever, so it is turned into
        // ENOSPC.
        if (written <= 0) ThrowFileError(written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void WriteIntoDevice(const std::string& path, std::string_view bytes) {
    WriteIntoDevice(path, [bytes](const auto& take) { take(bytes); });
}

void WriteIntoDevice(const std::string& path, const BytePieces& pieces) {
    FileHandle file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) ThrowFileError(errno);
    // Open now: the writes may wait for a slow reader.
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    // The non-blocking flag must be cleared before the first piece, because WriteAll treats EAGAIN
    // as a failure and a full pipe would break off the output.
    pieces([&file](std::string_view piece) { WriteAll(file.get(), piece); });
    // The explicit close lets a late error surface; if `pieces` throws instead, the handle's
    // destructor closes the file.
    if (file.Close() != 0) ThrowFileError(errno);
}

void PutFile(const std::string& path, std::string_view bytes) {
    PutFile(path, [bytes](const auto& take) { take(bytes); });
}

void PutFile(const std::string& path, const BytePieces& pieces) {
    struct stat target {};
    // stat follows links, so a link whose target is missing gives ENOENT just as a free name does.
    if (::stat(path.c_str(), &target) != 0) {
        if (errno != ENOENT) ThrowFileError(errno);
        // Nothing there yet, or a link to a file not made yet: the file is
        // made where the links lead.
        return ReplaceFileWhole(EndOfLinks(path), pieces);
    }
    if (S_ISDIR(target.st_mode)) ThrowFileError(EISDIR);
    // Must come before the safe save, whose rename would put a plain file in the place of the
    // device or pipe.
    if (!S_ISREG(target.st_mode)) return WriteIntoDevice(path, pieces);
    ReplaceFileWhole(path, pieces);
}

}  // namespace qsl
