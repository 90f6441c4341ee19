// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the screen picture loader as the content of a file
// and checks the outcome against the file format: the cells hold exactly the
// data bytes that were there (up to the screen's 4000), a file short of its
// header or of its announced length fails with "Bad file mode", and nothing
// else about the screen changes.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen_image.h"
#include "files/failure.h"
#include "fuzz_check.h"
#include "text/color.h"

using qsl::fuzz::Require;

namespace {

// The input as a file of its own, in memory, reachable by name.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(::memfd_create("picture", MFD_CLOEXEC)) {
        Require(fd_ >= 0, "memfd_create works");
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote = ::write(fd_, data + done, size - done);
            Require(wrote > 0, "the picture file takes its bytes");
            done += static_cast<std::size_t>(wrote);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MemoryFile file(data, size);

    // A screen with a mark in every cell, so that a cell left alone shows.
    qsl::Screen screen;
    for (int row = 1; row <= qsl::kRows; ++row) {
        for (int column = 1; column <= qsl::kColumns; ++column) screen.At(row, column) = {'#', 0x5A};
    }
    screen.SetColor(qsl::kCyan, qsl::kBlue);
    screen.MoveCursor(12, 40);
    const qsl::Screen before = screen;

    bool failed = false;
    try {
        qsl::LoadScreenImageFile(screen, file.name());
    } catch (const qsl::Failure& failure) {
        Require(std::string(failure.what()) == "Bad file mode", "a loader failure is \"Bad file mode\"");
        failed = true;
    }

    std::size_t announced = 0;
    std::size_t present = 0;
    if (size >= qsl::kImageHeaderSize) {
        announced = static_cast<std::size_t>(data[5]) | static_cast<std::size_t>(data[6]) << 8;
        present = size - qsl::kImageHeaderSize;
    }
    const bool complete = size >= qsl::kImageHeaderSize && present >= announced;
    Require(failed != complete, "only a short header or short data fails");

    const std::size_t shown = std::min({announced, present, qsl::kImageScreenBytes});
    for (std::size_t at = 0; at < qsl::kImageScreenBytes; ++at) {
        const int row = static_cast<int>(at / 2 / qsl::kColumns) + 1;
        const int column = static_cast<int>(at / 2 % qsl::kColumns) + 1;
        const qsl::Cell& was = before.At(row, column);
        const qsl::Cell& is = screen.At(row, column);
        const std::uint8_t expected = at < shown ? data[qsl::kImageHeaderSize + at] : (at % 2 == 0 ? was.ch : was.attr);
        Require((at % 2 == 0 ? is.ch : is.attr) == expected, "each cell holds its data byte or what it had");
    }
    Require(screen.cursorRow() == 12 && screen.cursorColumn() == 40, "the cursor stays");
    Require(screen.attribute() == before.attribute(), "the attribute stays");
    return 0;
}
