// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks that run the real qslprint share: the launcher's
// options for a run that is measured, the menu prompt as it comes in the
// program's output, and the disk's time to make a small write durable. The
// station is the tests' own (support/program_station.h), which needs
// QSLPRINT_BINARY (the program) and QSL_SCREENS_DIR (its pictures) defined.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string_view>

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

}  // namespace qsl::bench
