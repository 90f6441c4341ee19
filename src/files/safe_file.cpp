// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "files/failure.h"
#include "files/file_error.h"
#include "files/station_path.h"

namespace qsl {

namespace {

// The directory that holds `path`, for the temporary file and its sync.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The process number in the name of a temporary file of `path`
// ("INFO.DTA.tmp<pid>-<n>"), or 0 for any other name.
pid_t TemporaryOwner(std::string_view name, std::string_view fileName) {
    const std::string prefix = std::string(fileName) + ".tmp";
    if (name.substr(0, prefix.size()) != prefix) return 0;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dash > 9 || !digits(name.substr(0, dash)) || !digits(name.substr(dash + 1))) return 0;
    return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

// Creates a fresh temporary file beside `path`; returns its descriptor and
// stores its name, or throws the error of the directory.
int CreateTemporary(const std::string& path, std::string& name) {
    for (int attempt = 0;; ++attempt) {
        name = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt == 100) ThrowFileError(errno);
    }
}

// A file that already exists must be writable by its permissions, also for
// root, which open(2) would let through.
void CheckWritable(const std::string& path, const struct stat& existing) {
    if (S_ISDIR(existing.st_mode)) ThrowFileError(EISDIR);
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ThrowFileError(EACCES);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) ThrowFileError(errno);
}

// Writes all of `bytes`, returning 0 or the errno of the failure.
int WriteAll(FileOutput& output, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long written = output.Write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// A link to a file kept elsewhere stays a link: the plain file it names is
// the one replaced. Anything else in the file's place is replaced itself.
std::string ReplacedFile(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return path;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

}  // namespace

// Removes the temporary files of `path` that a save killed half-way left
// behind: those of a process that no longer runs. A process that runs (or
// might: another user's) keeps its file.
int RemoveStaleTemporaries(const std::string& path) {
    const std::string fileName = FileNameOf(path);
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(DirectoryOf(path), error)) {
        const pid_t owner = TemporaryOwner(entry.path().filename().string(), fileName);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::unlink(entry.path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

// The rename is only durable once the directory itself is on disk; a
// directory that cannot be synced does not undo the save.
void SyncDirectoryOf(const std::string& path) {
    const int directory = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

FileRefused::FileRefused(const std::string& path, const char* why) : Failure(FileNameOf(path) + ": " + why) {}

long FileOutput::Write(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }

int FileOutput::Sync(int fd) { return ::fsync(fd); }

void ReplaceFileWhole(const std::string& path, std::string_view bytes) {
    FileOutput output;
    ReplaceFileWhole(path, bytes, output);
}

void ReplaceFileWhole(const std::string& path, std::string_view bytes, FileOutput& output, Leftovers leftovers) {
    ReplaceFileWhole(
        path, [bytes](const auto& take) { take(bytes); }, output, leftovers);
}

void ReplaceFileWhole(const std::string& path, const BytePieces& pieces) {
    FileOutput output;
    ReplaceFileWhole(path, pieces, output);
}

void ReplaceFileWhole(const std::string& path, const BytePieces& pieces, FileOutput& output, Leftovers leftovers) {
    const std::string target = ReplacedFile(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) ThrowFileError(errno);
    if (exists) CheckWritable(target, existing);

    if (leftovers == Leftovers::Removed) RemoveStaleTemporaries(target);
    std::string temporary;
    FileHandle file(CreateTemporary(target, temporary));
    int error = 0;
    if (exists && S_ISREG(existing.st_mode)) {
        // The new file keeps the old one's owner and group (a save by root
        // must not take a user's file away from them), then its mode.
        // Who may not give a file away keeps what they may keep.
        if (::fchown(file.get(), existing.st_uid, existing.st_gid) != 0)
            (void)!::fchown(file.get(), static_cast<uid_t>(-1), existing.st_gid);
        if (::fchmod(file.get(), existing.st_mode & 07777) != 0) error = errno;
    }
    if (error == 0) {
        try {
            pieces([&](std::string_view piece) {
                if (error == 0) error = WriteAll(output, file.get(), piece);
            });
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
    }
    if (error == 0 && output.Sync(file.get()) != 0) error = errno;
    if (error == 0 && file.Close() != 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        ThrowFileError(error);
    }
    SyncDirectoryOf(target);
}

OwnFile OpenOwnFile(const std::string& path, int flags, bool create) {
    const auto refuse = [&path](const char* why) -> OwnFile { throw FileRefused(path, why); };
    for (int attempt = 0;; ++attempt) {
        OwnFile file;
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0) {
            if (errno != ENOENT) ThrowFileError(errno);
            if (!create) return file;
            file.handle = FileHandle(
                ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
            if (file.handle.get() < 0) {
                if (errno == EEXIST && attempt < 10) continue;  // made meanwhile: look again
                ThrowFileError(errno);
            }
            file.created = true;
        } else {
            struct stat target = entry;
            if (S_ISLNK(entry.st_mode)) {
                if (::stat(path.c_str(), &target) != 0) {
                    if (errno == ENOENT) return refuse("not a plain file");
                    ThrowFileError(errno);
                }
                if (!S_ISREG(target.st_mode)) return refuse("not a plain file");
                if (target.st_uid != entry.st_uid) return refuse("not your file");
            } else if (!S_ISREG(entry.st_mode)) {
                return refuse("not a plain file");
            }
            // Not blocking at the open: whatever stands there by now, the
            // check below sees it before a byte is read or written.
            const int follow = S_ISLNK(entry.st_mode) ? 0 : O_NOFOLLOW;
            file.handle = FileHandle(::open(path.c_str(), flags | follow | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
            if (file.handle.get() < 0) {
                if ((errno == ELOOP || errno == ENOENT) && attempt < 10) continue;  // changed meanwhile
                ThrowFileError(errno);
            }
            if (::fstat(file.handle.get(), &file.status) != 0) ThrowFileError(errno);
            if (file.status.st_dev != target.st_dev || file.status.st_ino != target.st_ino) {
                if (attempt < 10) continue;
                return refuse("not a plain file");
            }
        }
        if (::fstat(file.handle.get(), &file.status) != 0) ThrowFileError(errno);
        if (!S_ISREG(file.status.st_mode)) return refuse("not a plain file");
        // A file without a write permission bit is not written, also by
        // root, whom open(2) lets through.
        if ((flags & O_ACCMODE) != O_RDONLY && !file.created &&
            (file.status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            ThrowFileError(EACCES);
        const int status = ::fcntl(file.handle.get(), F_GETFL);
        if (status >= 0) ::fcntl(file.handle.get(), F_SETFL, status & ~O_NONBLOCK);
        return file;
    }
}

void AppendAndSync(int fd, off_t size, std::string_view bytes, FileOutput& output) {
    int error = WriteAll(output, fd, bytes);
    if (error == 0 && output.Sync(fd) != 0) error = errno;
    if (error != 0) {
        // Whatever of the bytes got in is this call's own, and goes again.
        if (::ftruncate(fd, size) == 0) output.Sync(fd);
        ThrowFileError(error);
    }
}

bool CreateNewFile(const std::string& path, std::string_view bytes, FileOutput& output) {
    // The bytes go into a temporary file first and reach `path` whole, by a
    // link that never replaces a file: a kill half-way leaves no part of a
    // file under its name.
    std::string temporary;
    FileHandle file(CreateTemporary(path, temporary));
    int error = WriteAll(output, file.get(), bytes);
    if (error == 0 && output.Sync(file.get()) != 0) error = errno;
    if (error == 0 && file.Close() != 0) error = errno;
    if (error == 0 && ::link(temporary.c_str(), path.c_str()) != 0) error = errno;
    ::unlink(temporary.c_str());
    if (error == EEXIST) return false;
    if (error != 0) ThrowFileError(error);
    SyncDirectoryOf(path);
    return true;
}

bool LockWithin(int fd, std::chrono::milliseconds wait, const std::function<void()>& whileWaiting) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) ThrowFileError(errno);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (whileWaiting) whileWaiting();
    }
}

}  // namespace qsl
