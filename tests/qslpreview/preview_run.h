// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the qslpreview command in-process on bytes of a test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qslpreview/preview_tool.h"
#include "support/run_command.h"
#include "support/station_dir.h"

namespace qsl::preview::testing {

using PreviewRun = test::CommandResult;
using test::StationDir;

inline PreviewRun RunWith(const std::vector<std::string>& args, int inputFd = -1) {
    std::ostringstream out, err;
    PreviewRun run;
    run.status = RunPreview(args, inputFd, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The stream in a file, then the command on that file with `args`.
inline PreviewRun RunOn(const std::string& bytes, std::vector<std::string> args = {}) {
    StationDir dir;
    args.push_back(dir.Write("LPT1", bytes));
    return RunWith(args);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string WorkedExample() { return ReadFile(QSL_PREVIEW_FIXTURES "/worked_example.prn"); }

}  // namespace qsl::preview::testing
