#include "profile/profile_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "console/failure.h"
#include "console/file_error.h"

namespace qsl {

namespace {

constexpr int kFieldCount = 11;
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kBlank = ' ';
constexpr char kTab = '\t';
constexpr char kEndOfFile = '\x1A';

// The fields in file order, so reading and writing walk the same list.
template <typename Profile>
auto Fields(Profile& p) {
    return std::array{&p.firstName,    &p.ownCall,      &p.rigInfo,         &p.antennaInfo,
                      &p.pleasePhrase, &p.thanksPhrase, &p.confirmPhrase,   &p.contactOnPhrase,
                      &p.mhzOfPhrase,  &p.atPhrase,     &p.reportPhrase};
}

// Owns a file descriptor so that every way out of a load or save closes it.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    // Closes now and reports close(2)'s result, so a late write error counts.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// The bytes of a profile file as the reader sees them: NUL bytes vanish and a
// byte 1A ends the file. Bytes are pulled in blocks only as far as needed.
class ByteSource {
public:
    // `fill` stores up to `size` bytes at `into` and returns how many (0 at
    // the end); it throws on a read error.
    explicit ByteSource(std::function<std::size_t(char* into, std::size_t size)> fill)
        : fill_(std::move(fill)) {}

    bool AtEnd() {
        SkipNuls();
        return ended_;
    }
    // The next byte; only valid when !AtEnd().
    char Peek() { return buffer_[position_]; }
    void Advance() { ++position_; }

private:
    void SkipNuls() {
        while (!ended_) {
            if (position_ == length_) {
                length_ = fill_(buffer_.data(), buffer_.size());
                position_ = 0;
                if (length_ == 0) {
                    ended_ = true;
                    break;
                }
            }
            const char next = buffer_[position_];
            if (next == kEndOfFile) {
                ended_ = true;
            } else if (next == '\0') {
                ++position_;
            } else {
                break;
            }
        }
    }

    std::function<std::size_t(char*, std::size_t)> fill_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
};

// Uses up a CR and the one LF that may directly follow it.
void TakeCrLf(ByteSource& in) {
    in.Advance();
    if (!in.AtEnd() && in.Peek() == kLf) in.Advance();
}

// Collects one raw field and uses up what ends it (see the quoted and
// unquoted rules of the file format).
std::string ReadRawField(ByteSource& in) {
    std::string raw;
    if (in.Peek() == kQuote) {
        raw.push_back(kQuote);
        in.Advance();
        while (!in.AtEnd() && in.Peek() != kQuote) {
            raw.push_back(in.Peek());
            in.Advance();
        }
        if (in.AtEnd()) return raw;
        in.Advance();   // the closing quote
        while (!in.AtEnd() && in.Peek() == kBlank) in.Advance();
        if (in.AtEnd()) return raw;
        if (in.Peek() == kComma) {
            in.Advance();
        } else if (in.Peek() == kCr) {
            TakeCrLf(in);
        }
        // Any other byte ends the field and starts the next one.
        return raw;
    }
    bool afterLf = false;
    while (!in.AtEnd()) {
        const char next = in.Peek();
        if (next == kLf) {
            afterLf = true;   // dropped; a line break inside the field
            in.Advance();
            continue;
        }
        if (next == kCr && afterLf) {
            afterLf = false;   // the CR of an LF CR pair is dropped too
            in.Advance();
            continue;
        }
        afterLf = false;
        if (next == kComma) {
            in.Advance();
            break;
        }
        if (next == kCr) {
            TakeCrLf(in);
            break;
        }
        raw.push_back(next);
        in.Advance();
    }
    return raw;
}

// The value inside a raw field: leading blanks, tabs and LFs go; a quote
// opens a quoted value, otherwise trailing blanks go.
std::string ValueOf(std::string_view raw) {
    std::size_t start = 0;
    while (start < raw.size() && (raw[start] == kBlank || raw[start] == kTab || raw[start] == kLf)) ++start;
    raw.remove_prefix(start);
    if (!raw.empty() && raw.front() == kQuote) {
        raw.remove_prefix(1);
        return std::string(raw.substr(0, raw.find(kQuote)));
    }
    const std::size_t last = raw.find_last_not_of(kBlank);
    return std::string(last == std::string_view::npos ? std::string_view() : raw.substr(0, last + 1));
}

// Reads eleven fields and stores them only when all are there.
void ReadFields(StationProfile& profile, ByteSource& in) {
    std::array<std::string, kFieldCount> values;
    for (std::string& value : values) {
        while (!in.AtEnd() && in.Peek() == kBlank) in.Advance();
        if (in.AtEnd()) throw Failure("Input past end of file");
        value = ValueOf(ReadRawField(in));
    }
    auto fields = Fields(profile);
    for (std::size_t i = 0; i < values.size(); ++i) *fields[i] = std::move(values[i]);
}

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

// Removes the temporary files of `path` that a save killed half-way left
// behind: those of a process that no longer runs. A process that runs (or
// might: another user's) keeps its file.
void RemoveStaleTemporaries(const std::string& path) {
    const std::string directory = DirectoryOf(path);
    const std::string fileName = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const pid_t owner = TemporaryOwner(entry.path().filename().string(), fileName);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(entry.path().c_str());
    }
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

}  // namespace

long FileOutput::Write(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }

int FileOutput::Sync(int fd) { return ::fsync(fd); }

void ParseProfile(StationProfile& profile, std::string_view bytes) {
    ByteSource in([&bytes](char* into, std::size_t size) {
        const std::size_t count = std::min(size, bytes.size());
        std::memcpy(into, bytes.data(), count);
        bytes.remove_prefix(count);
        return count;
    });
    ReadFields(profile, in);
}

void LoadProfile(StationProfile& profile, const std::string& path) {
    // Opened without waiting, and only a plain file is read: a named pipe or
    // a device in the file's place could otherwise hold the start for ever.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) ThrowFileError(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) ThrowFileError(errno);
    if (S_ISDIR(status.st_mode)) ThrowFileError(EISDIR);
    if (!S_ISREG(status.st_mode)) throw Failure("Bad file mode");
    ByteSource in([&file](char* into, std::size_t size) {
        for (;;) {
            const ssize_t count = ::read(file.get(), into, size);
            if (count >= 0) return static_cast<std::size_t>(count);
            if (errno != EINTR) ThrowFileError(errno);
        }
    });
    ReadFields(profile, in);
}

namespace {

// The file has no escape for a double quote. A value that holds one can only
// come from a hand-edited unquoted field, and written unquoted again it
// reads back whole, as long as nothing in it would end or trim the field.
bool WrittenUnquoted(std::string_view value) {
    if (value.find(kQuote) == std::string_view::npos) return false;
    if (value.find_first_of(std::string_view(",\r\n\x1A\0", 5)) != std::string_view::npos) return false;
    const char first = value.front();
    return first != kBlank && first != kTab && first != kQuote && value.back() != kBlank;
}

}  // namespace

std::string FormatProfile(const StationProfile& profile) {
    std::string line;
    for (const std::string* field : Fields(profile)) {
        if (!line.empty()) line.push_back(kComma);
        if (WrittenUnquoted(*field)) {
            line += *field;
            continue;
        }
        line.push_back(kQuote);
        line += *field;
        line.push_back(kQuote);
    }
    line += "\r\n";
    return line;
}

void SaveProfile(const StationProfile& profile, const std::string& path) {
    FileOutput output;
    SaveProfile(profile, path, output);
}

namespace {

// A link to a profile kept elsewhere stays a link: the plain file it names
// is the one replaced. Anything else in the file's place is replaced itself.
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

void SaveProfile(const StationProfile& profile, const std::string& path, FileOutput& output) {
    const std::string target = ReplacedFile(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) ThrowFileError(errno);
    if (exists) CheckWritable(target, existing);

    RemoveStaleTemporaries(target);
    std::string temporary;
    FileHandle file(CreateTemporary(target, temporary));
    int error = 0;
    if (exists && S_ISREG(existing.st_mode)) {
        // The new file keeps the old one's owner and group (a save by root
        // must not take a user's profile away from them), then its mode.
        // Who may not give a file away keeps what they may keep.
        if (::fchown(file.get(), existing.st_uid, existing.st_gid) != 0)
            (void)!::fchown(file.get(), static_cast<uid_t>(-1), existing.st_gid);
        if (::fchmod(file.get(), existing.st_mode & 07777) != 0) error = errno;
    }
    if (error == 0) error = WriteAll(output, file.get(), FormatProfile(profile));
    if (error == 0 && output.Sync(file.get()) != 0) error = errno;
    if (error == 0 && file.Close() != 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        ThrowFileError(error);
    }
    // The rename is only durable once the directory itself is on disk; a
    // directory that cannot be synced does not undo the save.
    const int directory = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

}  // namespace qsl
