/*
 * Runs the command against string streams, so a test gets its status and both outputs as values.
 * RunOn writes the bytes to a file in a fresh directory and hands its path to RunWith, which makes
 * the call.
 */
#pragma once
// Runs the qslpreview command in-process on bytes of a test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "preview_tool.h"

namespace qsl::preview::testing {

struct PreviewRun {
    int status = -1;
    std::string out, err;
};

// A fresh directory for one test, removed with it.
class PreviewDir {
public:
    PreviewDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qslpreview-XXXXXX").string();
        // mkdtemp fills in the X's in place, so the path is taken from pattern only after the
        // call.
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~PreviewDir() { std::filesystem::remove_all(path_); }
    // A copy would remove the same directory a second time, while the other object may still use
    // it.
    PreviewDir(const PreviewDir&) = delete;
    PreviewDir& operator=(const PreviewDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(File(name), std::ios::binary) << bytes;
        return File(name);
    }

private:
    std::filesystem::path path_;
};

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
    // Lives until RunWith has returned, so the file is there for the whole run.
    PreviewDir dir;
    args.push_back(dir.Write("LPT1", bytes));
    return RunWith(args);
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string WorkedExample() {
    return ReadFile(QSL_PREVIEW_FIXTURES "/worked_example.prn");
}

}  // namespace qsl::preview::testing
