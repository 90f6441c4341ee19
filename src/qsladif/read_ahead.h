// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An input read on a thread of its own, a piece ahead of the ADIF reader:
// while the records of one piece are read, the next comes from the
// descriptor, so that the time an input takes to give its bytes (a pipe's
// writer, and the system's copy out of the pipe) goes by beside the reading
// instead of before it.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "adif/adif.h"
#include "files/file_handle.h"

namespace qsl::qsladif {

class ReadAhead {
public:
    // Starts reading `fd` (not owned) at once, `pieceSize` bytes a piece.
    ReadAhead(int fd, std::size_t pieceSize);
    // Stops the thread, also one that waits on a pipe whose writer is slow.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece, as an adif::PieceSource gives it. Throws FileFailure
    // for a read that failed.
    adif::Piece Next(std::string_view kept);

private:
    // Two buffers take turns: the thread fills one while the reader reads
    // the other. Each keeps `room` bytes before its piece for what the
    // reader still needs of the piece before.
    struct Buffer {
        std::string bytes;
        std::size_t room = 0;
    };
    // What the thread made of a piece.
    struct Filled {
        std::size_t count = 0;
        bool end = false;
        int error = 0;
    };

    void Ask(std::size_t buffer);
    void Work();
    // Reads into `into` until `size` bytes are there or the input ends;
    // false when the read is to stop.
    bool Fill(char* into, std::size_t size, Filled& filled) const;

    const int fd_;
    const std::size_t pieceSize_;
    bool waitsOnInput_ = true;  // a pipe or terminal, not a plain file that always has its bytes
    FileHandle stopEvent_;      // readable once the thread is to stop
    std::array<Buffer, 2> buffers_;
    std::size_t ahead_ = 0;  // the buffer the thread fills or has filled
    bool ended_ = false;

    std::mutex mutex_;
    std::condition_variable asked_, done_;
    bool stop_ = false;
    bool wanted_ = false;
    bool ready_ = false;
    Filled filled_;
    std::thread thread_;
};

}  // namespace qsl::qsladif
