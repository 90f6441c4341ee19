// SPDX-License-Identifier: GPL-3.0-or-later
// An input read a piece ahead of the ADIF reader, on a thread of its own:
// it reads as the whole file does, from a pipe however its writer writes
// and from a plain file, records longer than a piece too, and lets go of a
// pipe that never ends.

#include "qsladif/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "adif/adif.h"
#include "files/file_error.h"
#include "support/station_dir.h"

namespace qsl::qsladif {
namespace {

// The calls of a log of `count` short records, one of them with a comment
// of `longField` bytes.
std::string Log(int count, std::size_t longField) {
    std::string log = "Exported\n<ADIF_VER:5>3.1.4\n<EOH>\n";
    for (int i = 0; i < count; ++i) {
        const std::string call = "Q" + std::to_string(i) + "AB";
        log += "<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>20250101 ";
        if (i == count / 2) log += "<COMMENT:" + std::to_string(longField) + ">" + std::string(longField, 'x') + " ";
        log += "<EOR>\n";
    }
    return log;
}

// The records read through a read-ahead of `fd`, beside the whole file's.
void ExpectReadAsWhole(int fd, std::size_t pieceSize, const std::string& log) {
    const adif::File whole = adif::Read(log);
    std::vector<adif::Record> records;
    ReadAhead input(fd, pieceSize);
    const adif::File read =
        adif::ReadPieces([&input](std::string_view kept) { return input.Next(kept); },
                         [&records](const adif::RecordView& record) { records.emplace_back(record); });
    EXPECT_EQ(records, whole.records);
    EXPECT_EQ(read.headerFields, whole.headerFields);
    EXPECT_EQ(read.endOfLastRecord, whole.endOfLastRecord);
    EXPECT_TRUE(read.problems.empty());
}

TEST(ReadAhead, APipeReadsAsTheWholeFileHoweverItsWriterWrites) {
    // A record longer than the room kept before a piece, and longer than
    // many pieces; bursts of one byte and of more than the pipe holds.
    const std::string log = Log(200, 300'000);
    for (const std::size_t burst : {std::size_t{1} << 20, std::size_t{4093}, std::size_t{1}}) {
        for (const std::size_t piece : {std::size_t{16}, std::size_t{256} << 10}) {
            SCOPED_TRACE(std::to_string(burst) + " bytes a write, " + std::to_string(piece) + " a piece");
            int ends[2];
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            std::thread writer([&] {
                // Bytes at a time only near the long record, to keep the test short.
                for (std::size_t at = 0; at < log.size();) {
                    const std::size_t size = burst == 1 && at > 2000 ? 65536 : burst;
                    const std::string_view part = std::string_view(log).substr(at, size);
                    const ssize_t wrote = ::write(ends[1], part.data(), part.size());
                    if (wrote <= 0) break;
                    at += static_cast<std::size_t>(wrote);
                }
                ::close(ends[1]);
            });
            ExpectReadAsWhole(ends[0], piece, log);
            writer.join();
            ::close(ends[0]);
        }
    }
}

TEST(ReadAhead, APlainFileReadsAsTheWholeFile) {
    test::StationDir dir;
    for (const std::string& log : {std::string(), Log(1, 10), Log(5000, 100'000)}) {
        SCOPED_TRACE(std::to_string(log.size()) + " bytes");
        const int fd = ::open(dir.Write("log.adi", log).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ExpectReadAsWhole(fd, 4096, log);
        ::close(fd);
    }
}

// A pipe whose writer neither writes nor closes it holds up no way out:
// before its first bytes, and after some.
TEST(ReadAhead, APipeThatNeverEndsIsLetGo) {
    for (const bool someBytes : {false, true}) {
        SCOPED_TRACE(someBytes ? "after some bytes" : "before any");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        {
            ReadAhead input(ends[0], 4);
            if (someBytes) {
                // A piece read, and the thread waiting for the rest of the next.
                ASSERT_EQ(::write(ends[1], "<CALL:", 6), 6);
                EXPECT_EQ(input.Next({}).bytes, "<CAL");
            }
        }
        ::close(ends[0]);
        ::close(ends[1]);
    }
}

// The threads of this process, by their ids.
std::set<std::string> Threads() {
    std::set<std::string> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(task.path().filename().string());
    return threads;
}

// The blocked signals of each thread that is not one of `before`, as /proc
// shows them (SigBlk, a mask in hex), once it sleeps: a thread just made
// has every signal blocked until it starts, and its own mask once it waits.
std::vector<unsigned long long> NewThreadsBlocked(const std::set<std::string>& before) {
    std::vector<unsigned long long> masks;
    for (const std::string& thread : Threads()) {
        if (before.contains(thread)) continue;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::ifstream status("/proc/self/task/" + thread + "/status");
            bool sleeping = false;
            unsigned long long blocked = 0;
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("State:")) sleeping = line.ends_with("(sleeping)");
                if (line.starts_with("SigBlk:")) blocked = std::stoull(line.substr(7), nullptr, 16);
            }
            if (sleeping || std::chrono::steady_clock::now() > deadline) {
                masks.push_back(blocked);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return masks;
}

// The thread waits on a pipe with the signals from outside blocked, so that
// a stop or Ctrl+C goes to the program's own thread; those of a fault stay
// open.
TEST(ReadAhead, LeavesTheSignalsFromOutsideToTheProgramsThread) {
    const auto bit = [](int signal) { return 1ULL << (signal - 1); };
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const std::set<std::string> before = Threads();
    {
        ReadAhead input(ends[0], 4);
        const std::vector<unsigned long long> masks = NewThreadsBlocked(before);
        ASSERT_EQ(masks.size(), 1u);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGUSR1, SIGALRM})
            EXPECT_NE(masks[0] & bit(signal), 0u) << "signal " << signal;
        for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            EXPECT_EQ(masks[0] & bit(signal), 0u) << "signal " << signal;
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(ReadAhead, AReadThatFailsIsAFileFailure) {
    test::StationDir dir;
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ReadAhead input(fd, 4096);
    try {
        input.Next({});
        ADD_FAILURE() << "a directory read";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.error(), EISDIR);
    }
    ::close(fd);
}

}  // namespace
}  // namespace qsl::qsladif
