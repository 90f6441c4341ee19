// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printers that are named pipes: one drained in the background, as a printer
// takes its bytes, and one that takes almost nothing.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace qsl::test {

// Drains a named pipe in the background, as a printer would take its bytes.
class PipePrinter {
public:
    explicit PipePrinter(const std::string& path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        reader_ = std::thread([this] {
            char block[4096];
            while (!stop_) {
                pollfd waiting{fd_, POLLIN, 0};
                ::poll(&waiting, 1, 20);
                const ssize_t count = ::read(fd_, block, sizeof block);
                if (count > 0) {
                    std::lock_guard lock(mutex_);
                    bytes_.append(block, static_cast<std::size_t>(count));
                }
            }
        });
    }
    ~PipePrinter() {
        stop_ = true;
        reader_.join();
        ::close(fd_);
    }
    std::string bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    int fd_ = -1;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::string bytes_;
    std::thread reader_;
};

// Makes `path` a named pipe and opens its reading end without waiting for a
// writer, with room for no more than a page of bytes; the end that reads
// only when the test says, or -1 when that fails.
inline int OpenSmallPipe(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) return -1;
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (reader >= 0 && ::fcntl(reader, F_SETPIPE_SZ, 4096) <= 0) {
        ::close(reader);
        return -1;
    }
    return reader;
}

}  // namespace qsl::test
