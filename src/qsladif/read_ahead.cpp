// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/read_ahead.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "files/async_signals.h"
#include "files/failure.h"
#include "files/file_error.h"
#include "files/file_io.h"

namespace qsl::qsladif {

namespace {

// Room for what is kept of a piece: the records of a log are far shorter.
constexpr std::size_t kFirstRoom = 64 << 10;

}  // namespace

ReadAhead::ReadAhead(int fd, std::size_t pieceSize)
    : fd_(fd), pieceSize_(std::max<std::size_t>(pieceSize, 1)), stopEvent_(::eventfd(0, EFD_CLOEXEC)) {
    if (stopEvent_.get() < 0) ThrowFileError(errno);
    struct stat status {};
    // When fstat fails, the input counts as one that may wait, so Fill polls before each read.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) waitsOnInput_ = false;
    for (Buffer& buffer : buffers_) {
        buffer.room = kFirstRoom;
        // The piece starts at `room`: with pieces of 256 KiB a buffer has 64 + 256 = 320 KiB.
        buffer.bytes.resize(kFirstRoom + pieceSize_);
    }
    try {
        // A stop or Ctrl+C goes to the program's own thread, which answers it where it always did.
        const AsyncSignalsBlocked blocked;
        thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error& error) {
        throw Failure(std::string("no thread to read the input with: ") + error.what());
    }
    Ask(ahead_);
}

// The thread may sleep in either of two places, so it is woken twice: by `asked_` in Work and by
// the event in Fill's poll. The join comes before the buffers and the mutex go.
ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, or the thread could test its condition just before and then sleep
        // through the notify.
        stop_ = true;
    }
    asked_.notify_one();
    const std::uint64_t one = 1;
    (void)!::write(stopEvent_.get(), &one, sizeof one);
    thread_.join();
}

void ReadAhead::Ask(std::size_t buffer) {
    {
        const std::lock_guard lock(mutex_);
        ahead_ = buffer;
        wanted_ = true;
    }
    asked_.notify_one();
}

// The end of the input and a failed read also return true: both are results that Next has to see.
bool ReadAhead::Fill(char* into, std::size_t size, Filled& filled) const {
    while (filled.count < size) {
        if (waitsOnInput_) {
            pollfd ready[2] = {{fd_, POLLIN, 0}, {stopEvent_.get(), POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0) {
                if (errno == EINTR) continue;
                filled.error = errno;
                return true;
            }
            // Tested before the input, so a stop wins even when bytes are ready.
            if ((ready[1].revents & POLLIN) != 0) return false;
        }
        const ssize_t count = ::read(fd_, into + filled.count, size - filled.count);
        if (count > 0) {
            filled.count += static_cast<std::size_t>(count);
        } else if (count == 0) {
            filled.end = true;
            return true;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            filled.error = errno;
            return true;
        }
    }
    return true;
}

void ReadAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        asked_.wait(lock, [this] { return stop_ || wanted_; });
        if (stop_) return;
        wanted_ = false;
        Buffer& buffer = buffers_[ahead_];
        // Unlocked while it reads, the thread has this buffer to itself until `ready_` is set;
        // Next touches it only after that.
        lock.unlock();
        Filled filled;
        const bool done = Fill(buffer.bytes.data() + buffer.room, buffer.bytes.size() - buffer.room, filled);
        lock.lock();
        if (!done) return;
        filled_ = filled;
        ready_ = true;
        done_.notify_one();
    }
}

adif::Piece ReadAhead::Next(std::string_view kept) {
    // After the end no piece is asked for, so waiting for one would never finish.
    if (ended_) return {kept, true};
    Filled filled;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return ready_; });
        ready_ = false;
        filled = filled_;
    }
    if (filled.error != 0) ThrowFileError(filled.error);
    // `kept` lies in the other buffer, which the thread leaves alone.
    Buffer& buffer = buffers_[ahead_];
    if (kept.size() > buffer.room) {
        // Room at least doubles: for 100 KiB kept and 64 KiB of room it becomes 128 KiB. The piece
        // then moves to the new offset.
        const std::size_t room = std::max(kept.size(), 2 * buffer.room);
        std::string grown(room + std::max(pieceSize_, filled.count), '\0');
        std::memcpy(grown.data() + room, buffer.bytes.data() + buffer.room, filled.count);
        buffer.bytes.swap(grown);
        buffer.room = room;
    }
    // Copied to end just where the piece begins, so that both make one unbroken view.
    if (!kept.empty()) std::memcpy(buffer.bytes.data() + buffer.room - kept.size(), kept.data(), kept.size());
    // A record longer than a piece is read on in pieces as long as what is
    // kept of it, so that it is read over no more than twice.
    if (!filled.end && filled.count < kept.size()) {
        // With 600 KiB kept and a piece of 256 KiB, 344 KiB more are read here. The thread has not
        // been asked again, so nothing else reads the descriptor meanwhile.
        if (buffer.bytes.size() < buffer.room + kept.size()) buffer.bytes.resize(buffer.room + kept.size());
        while (filled.count < kept.size()) {
            const std::size_t count =
                ReadSome(fd_, buffer.bytes.data() + buffer.room + filled.count, kept.size() - filled.count);
            if (count == 0) {
                filled.end = true;
                break;
            }
            filled.count += count;
        }
    }
    // The view holds until the following call of Next gives this buffer back to the thread.
    const adif::Piece piece{
        std::string_view(buffer.bytes.data() + buffer.room - kept.size(), kept.size() + filled.count), filled.end};
    if (filled.end) {
        ended_ = true;
    } else {
        Ask(1 - ahead_);  // the buffer that `kept` came from, copied by now
    }
    return piece;
}

}  // namespace qsl::qsladif
