#include "console/screen_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "console/picture_search.h"
#include "console/text_console.h"
#include "core/failure.h"
#include "core/file_error.h"

namespace qsl {

namespace {

constexpr std::size_t kChunkSize = 4096;

[[noreturn]] void ThrowBadFileMode() { throw Failure("Bad file mode"); }

// Owns the descriptor of the picture being read, so every way out closes it.
// Opened without waiting, and only a plain file is read: a named pipe or a
// device in the picture's place could otherwise hold the program for ever.
class OpenFile {
public:
    explicit OpenFile(const std::string& name)
        : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {
        if (fd_ < 0) ThrowFileError(errno);
        struct stat status {};
        if (::fstat(fd_, &status) != 0) Fail(errno);
        if (S_ISDIR(status.st_mode)) Fail(EISDIR);
        if (!S_ISREG(status.st_mode)) {
            ::close(fd_);
            ThrowBadFileMode();
        }
    }
    ~OpenFile() { ::close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Reads up to `buffer.size()` bytes, fewer only at the end of the file.
    std::size_t ReadFull(std::span<std::uint8_t> buffer) {
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            ssize_t got = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
            if (got < 0) {
                if (errno == EINTR) continue;
                ThrowFileError(errno);
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        return filled;
    }

private:
    [[noreturn]] void Fail(int error) {
        ::close(fd_);
        ThrowFileError(error);
    }

    int fd_;
};

}  // namespace

void ApplyImageData(Screen& screen, std::size_t position, std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i < data.size() && position + i < kImageScreenBytes; ++i) {
        std::size_t at = position + i;
        std::size_t cell = at / 2;
        Cell& target = screen.At(static_cast<int>(cell / kColumns) + 1, static_cast<int>(cell % kColumns) + 1);
        (at % 2 == 0 ? target.ch : target.attr) = data[i];
    }
}

void LoadScreenImageFile(Screen& screen, const std::string& fileName) {
    OpenFile file(fileName);
    ImageHeaderBytes header{};
    if (file.ReadFull(header) < header.size()) ThrowBadFileMode();

    // The length is read in chunks and never beyond what the header gives, so
    // a huge or lying file costs no more memory than one chunk.
    const std::size_t length = ReadImageHeader(header).length;
    std::array<std::uint8_t, kChunkSize> chunk{};
    for (std::size_t done = 0; done < length;) {
        std::size_t want = std::min(kChunkSize, length - done);
        std::size_t got = file.ReadFull(std::span(chunk).first(want));
        ApplyImageData(screen, done, std::span(chunk).first(got));
        done += got;
        if (got < want) ThrowBadFileMode();
    }
}

void TextConsole::LoadScreenImage(const std::string& fileName) {
    LoadScreenImageFile(screen_, FindPicture(fileName, pictureDirectory_));
}

}  // namespace qsl
