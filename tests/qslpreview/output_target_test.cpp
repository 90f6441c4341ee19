// SPDX-License-Identifier: GPL-3.0-or-later
// Where "-o" sends the image: standard output for "-", through a link to the
// file it names, into a device or named pipe that is there (never replacing
// it), and a clear refusal for what cannot take it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "preview_run.h"

namespace qsl::preview::testing {
namespace {

// Runs the previewer on one short print stream with different "-o" targets and checks what arrives
// there, what the run reports, and that the target is still the kind of file it was. The expected
// image comes from a run without "-o", so the tests hold no copy of the SVG.
const std::string kStream = "HELLO\r\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The picture of kStream, as written to standard output.
std::string Picture() { return RunOn(kStream).out; }

TEST(OutputTarget, DashIsStandardOutput) {
    StationDir dir;
    const std::string input = dir.Write("LPT1", kStream);
    // Compared with the state before the run, so a file named "-" already in the working directory
    // does not fail the test.
    const auto before = std::filesystem::exists("-");
    const PreviewRun run = RunWith({input, "-o", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Picture());
    EXPECT_EQ(std::filesystem::exists("-"), before);
}

TEST(OutputTarget, ALinkIsWrittenThroughToTheFileItNames) {
    StationDir dir;
    const std::string input = dir.Write("LPT1", kStream);
    struct Case {
        const char* name;
        bool targetExists;
    };
    // Both cases share one directory, so the "old" and "new" in the names keep their links and
    // targets apart.
    for (const Case& c : {Case{"to a file", true}, Case{"to a file not made yet", false}}) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.File(std::string("real-") + (c.targetExists ? "old" : "new") + ".svg");
        if (c.targetExists) dir.Write(std::filesystem::path(target).filename(), "old");
        const std::string link = dir.File(std::string("link-") + (c.targetExists ? "old" : "new") + ".svg");
        std::filesystem::create_symlink(target, link);

        const PreviewRun run = RunWith({input, "-o", link});
        EXPECT_EQ(run.status, 0) << run.err;
        // Had the run replaced the link by a new file, the image would be readable at that path
        // too; the link and its target are therefore checked separately.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), target);
        EXPECT_EQ(ReadFile(target), Picture());
    }
}

TEST(OutputTarget, ANamedPipeWithAReaderIsWrittenInto) {
    StationDir dir;
    const std::string input = dir.Write("LPT1", kStream);
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer, and the run that writes starts only
    // further down. With the read end open first, the run finds a reader; the flag is then cleared
    // so that reads wait for data.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETFL, 0);
    std::string received;
    // Reads on its own thread while the run writes, since an image larger than the pipe's buffer
    // would otherwise block the writer for good.
    std::thread drain([&] {
        char buffer[4096];
        // Until the writer has been and gone: its first bytes, then the end.
        for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) != 0 || received.empty();) {
            // A read of 0 bytes means no writer has the pipe open. While nothing has been
            // received, that is taken as "not yet" and tried again after a millisecond; after the
            // first bytes it ends the loop.
            if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
            if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const PreviewRun run = RunWith({input, "-o", pipe});
    // The join comes before received is compared, as the thread appends to it until then.
    drain.join();
    ::close(reader);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(received, Picture());
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST(OutputTarget, ADeviceIsWrittenIntoAndNeverReplaced) {
    const PreviewRun run = RunOn(kStream, {"-o", "/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    // Still a character device, so no regular file was put in its place.
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(OutputTarget, WhatCannotTakeTheImageIsRefusedAndLeftAsItWas) {
    StationDir dir;
    const std::string input = dir.Write("LPT1", kStream);
    const std::string pipe = dir.File("unread-pipe");
    // Nothing opens this pipe for reading, so the run has to report that and return instead of
    // waiting for a reader.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string directory = dir.File("pictures");
    std::filesystem::create_directory(directory);
    struct Case {
        std::string target;
        std::string message;
    };
    for (const Case& c : {Case{pipe, pipe + ": nothing reads from it, the image is not written"},
                          Case{directory, directory + ": Is a directory"}}) {
        const PreviewRun run = RunWith({input, "-o", c.target});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "qslpreview: " + c.message + "\n");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    // Nothing may be left inside the directory either, such as a partly written image.
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

}  // namespace
}  // namespace qsl::preview::testing
