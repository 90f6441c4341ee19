// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks that run the real qslprint share: the launcher's
// options for a run that is measured, the menu prompt as it comes in the
// program's output, and the disk's time to make a small write durable. The
// station is the tests' own (support/program_station.h), which needs
// QSLPRINT_BINARY (the program) and QSL_SCREENS_DIR (its pictures) defined.

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/profile_line.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"

namespace qsl::bench {

using Clock = std::chrono::steady_clock;

// `options` for a run that is measured: the terminal type the benchmark has
// itself, the program's VmHWM noted at every read of its output, and no
// screen read back, whose work would count in the times.
inline pty::ProgramOptions Measured(pty::ProgramOptions options) {
    options.term = std::nullopt;
    options.emulateScreen = false;
    options.noteHighWater = true;
    return options;
}

// The menu prompt's words as they come in qslprint's output, where the
// blank after them may come as an erase.
inline constexpr std::string_view kMenuPromptWords = test::kMenuPrompt.substr(0, test::kMenuPrompt.size() - 1);

// How long the disk takes to make a small file durable here: the floor under
// a profile save, which writes a temporary file, flushes it and renames it.
inline double SmallFileSyncMicros() {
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

// CPU time the process `pid` has had so far, in nanoseconds: its CPU-time
// clock, far finer than the clock ticks of /proc/<pid>/stat. -1 if unreadable.
inline long long CpuNanoseconds(pid_t pid) {
    clockid_t clock{};
    timespec used{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0) return -1;
    return static_cast<long long>(used.tv_sec) * 1'000'000'000 + used.tv_nsec;
}

// How often the process `pid` has gone to sleep of its own so far: its
// wake-ups. -1 if unreadable.
inline long VoluntarySwitches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::strtol(line.c_str() + 24, nullptr, 10);
    }
    return -1;
}

// A figure of /proc/<pid>/status in KiB ("VmRSS:", "RssFile:"); -1 if
// unreadable.
inline long StatusKiB(pid_t pid, std::string_view name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(name)) return std::strtol(line.c_str() + name.size(), nullptr, 10);
    }
    return -1;
}

// The resident memory of the process `pid` now (VmRSS), in KiB; -1 if
// unreadable.
inline long ResidentKiB(pid_t pid) { return StatusKiB(pid, "VmRSS:"); }

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One pair of a benchmark's paired runs, each side started first in turn
// (`one` first in the even pairs), so that neither gains from coming second
// in a warm cache.
template <typename One, typename Other>
void RunInTurn(int pair, One&& one, Other&& other) {
    if (pair % 2 == 0) {
        one();
        other();
    } else {
        other();
        one();
    }
}

}  // namespace qsl::bench
