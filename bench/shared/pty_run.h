#pragma once
// What the benchmarks that run the real qslprint share: a pseudo-terminal to
// run it in, a scratch station directory with the screen pictures, and the
// disk's time to make a small write durable. Needs QSL_BINARY (the program)
// and QSL_SCREENS_DIR (its pictures) defined.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "console/screen.h"
#include "support/profile_line.h"

namespace qsl::bench {

using Clock = std::chrono::steady_clock;

// A program (qslprint by default) running in a pty of 80 x 25 in the
// current directory, its title pause cut to nothing.
class PtyRun {
public:
    explicit PtyRun(const char* binary = QSL_BINARY) {
        winsize size{};
        size.ws_row = qsl::kRows;
        size.ws_col = qsl::kColumns;
        started_ = Clock::now();
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid_ == 0) {
            ::setenv("QSLPRINT_PAUSE_STEP_US", "0", 1);
            ::execl(binary, binary, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~PtyRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    pid_t pid() const { return pid_; }

    // Reads what comes within `timeout`; false once the program has closed the pty.
    bool ReadFor(std::chrono::milliseconds timeout) {
        const Clock::time_point until = Clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            pollfd pfd{master_, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (ready <= 0) return true;
            char buffer[65536];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) return false;
            if (!firstOutput_) firstOutput_ = Clock::now();
            output_.append(buffer, static_cast<std::size_t>(got));
            NoteHighWater();
            if (left.count() <= 0) return true;
        }
    }
    // Reads until `text` has come (true) or `timeout` passed.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
        const Clock::time_point until = Clock::now() + timeout;
        while (output_.find(text) == std::string::npos) {
            if (Clock::now() >= until || !ReadFor(std::chrono::milliseconds(20))) return false;
        }
        return true;
    }
    // Types `keys` and reads until `text` comes in what the program writes
    // after them: the time that took, or nothing after `timeout`.
    std::optional<double> MillisecondsTo(const std::string& keys, const std::string& text,
                                         std::chrono::milliseconds timeout) {
        ReadFor(std::chrono::milliseconds(0));
        const std::size_t from = output_.size();
        const Clock::time_point start = Clock::now();
        Type(keys);
        const Clock::time_point until = start + timeout;
        while (output_.find(text, from) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) return std::nullopt;
            output_.append(buffer, static_cast<std::size_t>(got));
            NoteHighWater();
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    void Type(const std::string& keys) {
        for (std::size_t done = 0; done < keys.size();) {
            const ssize_t wrote = ::write(master_, keys.data() + done, keys.size() - done);
            if (wrote <= 0) return;
            done += static_cast<std::size_t>(wrote);
            ReadFor(std::chrono::milliseconds(0));
        }
    }
    // Reads until the program ends; its resource use, or nothing on a timeout.
    std::optional<rusage> Finish(std::chrono::seconds timeout) {
        const Clock::time_point until = Clock::now() + timeout;
        while (Clock::now() < until && ReadFor(std::chrono::milliseconds(50))) {}
        rusage usage{};
        int status = 0;
        for (int tries = 0; tries < 100; ++tries) {
            if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
                pid_ = -1;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
                return usage;
            }
            ::usleep(20000);
        }
        return std::nullopt;
    }

    // The most memory qslprint has had resident, as last read while it ran;
    // 0 before the first reading.
    long highWaterKiB() const { return highWaterKiB_; }

    std::optional<double> firstOutputMs() const {
        if (!firstOutput_) return std::nullopt;
        return std::chrono::duration<double, std::milli>(*firstOutput_ - started_).count();
    }
    std::size_t outputBytes() const { return output_.size(); }

private:
    // Reads VmHWM of the running program. Its ru_maxrss is no use here: it
    // counts the time between fork and exec, when the child still shares
    // this benchmark's memory.
    void NoteHighWater() {
        if (pid_ <= 0) return;
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) highWaterKiB_ = std::max(highWaterKiB_, std::atol(line.c_str() + 6));
        }
    }

    int master_ = -1;
    pid_t pid_ = -1;
    long highWaterKiB_ = 0;
    Clock::time_point started_;
    std::optional<Clock::time_point> firstOutput_;
    std::string output_;
};

// How long the disk takes to make a small file durable here: the floor under
// a profile save, which writes a temporary file, flushes it and renames it.
double SmallFileSyncMicros() {
    const int fd = ::open("sync-probe", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const Clock::time_point start = Clock::now();
    const bool written = ::write(fd, qsl::test::kTomProfileLine.data(), qsl::test::kTomProfileLine.size()) ==
                         static_cast<ssize_t>(qsl::test::kTomProfileLine.size());
    const bool synced = ::fsync(fd) == 0;
    const Clock::time_point end = Clock::now();
    ::close(fd);
    ::unlink("sync-probe");
    if (!written || !synced) return -1;
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// A fresh station directory, the current one while it lives.
class ScratchDir {
public:
    ScratchDir() : previous_(std::filesystem::current_path()) {
        std::string name = (std::filesystem::temp_directory_path() / "qsl-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = name;
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

void CopyPictures(const std::filesystem::path& to) {
    for (const char* name : {"scr1.ovr", "scr2.ovr", "scr3.ovr", "scr4.ovr", "scr5.ovr", "SCR6.OVR", "scr7.ovr"}) {
        std::filesystem::copy_file(std::filesystem::path(QSL_SCREENS_DIR) / name, to / name);
    }
}

}  // namespace qsl::bench
