// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the programs read and write whole files: bounded reads that
// never wait at the open, and outputs put in place by the safe save or
// written into a device, never the other way round.

#include "files/file_io.h"
#include "files/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "files/file_error.h"
#include "support/failure_text.h"
#include "support/station_dir.h"

namespace qsl {
namespace {

using test::StationDir;

ino_t InodeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The errno of the FileFailure that `action` raises, or 0.
template <typename Action>
int ErrorOf(Action action) {
    try {
        action();
    } catch (const FileFailure& failure) {
        return failure.error();
    }
    return 0;
}

TEST(ReadToEnd, ReadsNoMoreThanOneByteBeyondTheBound) {
    StationDir dir;
    struct Case {
        std::size_t size;
        std::size_t largest;
        std::size_t read;
    };
    for (const Case& c : {Case{0, 10, 0}, Case{10, 10, 10}, Case{11, 10, 11}, Case{200000, 10, 11},
                          Case{200000, 150000, 150001}, Case{70000, 100000, 70000}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, bound " + std::to_string(c.largest));
        const std::string bytes(c.size, 'x');
        const ReadFile file = OpenToRead(dir.Write("f", bytes));
        EXPECT_EQ(ReadToEnd(file.handle.get(), c.largest), bytes.substr(0, c.read));
    }
}

TEST(OpenToRead, ANamedPipeWithoutAWriterHoldsNothingUp) {
    StationDir dir;
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const ReadFile file = OpenToRead(pipe);
    EXPECT_TRUE(S_ISFIFO(file.status.st_mode));
    EXPECT_EQ(ReadToEnd(file.handle.get(), 100), "");
}

TEST(OpenToReadIfThere, OpensWhatOpenToReadOpensAndIsEmptyElsewhere) {
    StationDir dir;
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder"));
    const std::string plain = dir.Write("plain", "73");
    std::filesystem::create_symlink(plain, dir.File("link"));
    std::filesystem::create_symlink(dir.File("missing"), dir.File("dangling"));
    struct Case {
        std::string path;
        mode_t type;  // 0: nothing opened
    };
    for (const Case& c :
         {Case{plain, S_IFREG}, Case{dir.File("link"), S_IFREG}, Case{pipe, S_IFIFO}, Case{dir.File("folder"), S_IFDIR},
          Case{dir.File("missing"), 0}, Case{dir.File("dangling"), 0}, Case{plain + "/below", 0}}) {
        SCOPED_TRACE(c.path);
        const std::optional<ReadFile> file = OpenToReadIfThere(c.path);
        ASSERT_EQ(file.has_value(), c.type != 0);
        if (!file) continue;
        EXPECT_EQ(file->status.st_mode & S_IFMT, c.type);
        EXPECT_GE(file->handle.get(), 0);
    }
    EXPECT_EQ(ReadToEnd(OpenToReadIfThere(plain)->handle.get(), 10), "73");
}

TEST(ReadSome, WaitsOnADescriptorLeftNonBlocking) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(::write(ends[1], "73", 2), 2);
        ::close(ends[1]);
    });
    EXPECT_EQ(ReadToEnd(ends[0], 100), "73");
    writer.join();
    ::close(ends[0]);
}

TEST(OpenPlainFile, RefusesAllButAPlainFile) {
    StationDir dir;
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder"));
    EXPECT_EQ(ErrorOf([&] { OpenPlainFile(dir.File("folder")); }), EISDIR);
    EXPECT_EQ(test::FailureOf([&] { OpenPlainFile(pipe); }), "Bad file mode");
    EXPECT_EQ(test::FailureOf([&] { OpenPlainFile("/dev/null"); }), "Bad file mode");
    EXPECT_EQ(ErrorOf([&] { OpenPlainFile(dir.File("missing")); }), ENOENT);
    EXPECT_EQ(test::FailureOf([&] { OpenPlainFile(dir.Write("plain", "x")); }), "");
}

TEST(PutFile, AFileIsReplacedByTheSafeSaveAndADeviceWrittenInto) {
    StationDir dir;
    // A plain file: a new file renamed over it, with the old one's mode.
    const std::string plain = dir.Write("plain", "old");
    ASSERT_EQ(::chmod(plain.c_str(), 0600), 0);
    const ino_t before = InodeOf(plain);
    PutFile(plain, "new");
    EXPECT_EQ(dir.Read("plain"), "new");
    EXPECT_NE(InodeOf(plain), before);
    EXPECT_EQ(std::filesystem::status(plain).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Links stay links, also to a file not made yet, through a second link.
    std::filesystem::create_directory(dir.File("kept"));
    std::filesystem::create_symlink("kept/target", dir.File("inner"));
    std::filesystem::create_symlink("inner", dir.File("outer"));
    PutFile(dir.File("outer"), "through");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("outer")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("inner")));
    EXPECT_EQ(dir.Read("kept/target"), "through");
    PutFile(dir.File("outer"), "again");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("outer")));
    EXPECT_EQ(dir.Read("kept/target"), "again");

    // A device is written into, never replaced.
    PutFile("/dev/null", "nothing");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_EQ(ErrorOf([] { PutFile("/dev/full", "full"); }), ENOSPC);
}

TEST(PutFile, WhatCannotTakeTheBytesIsLeftAsItWas) {
    StationDir dir;
    const std::string pipe = dir.File("unread");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder"));
    const std::string locked = dir.Write("locked", "kept");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    struct Case {
        std::string path;
        int error;
    };
    for (const Case& c : {Case{pipe, ENXIO}, Case{dir.File("folder"), EISDIR}, Case{locked, EACCES},
                          Case{dir.File("no/such"), ENOENT}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ErrorOf([&] { PutFile(c.path, "bytes"); }), c.error);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
    EXPECT_EQ(dir.Read("locked"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(PutFile, BytesInPiecesArriveWholeAndASourceThatFailsLeavesTheOldFile) {
    StationDir dir;
    const std::string plain = dir.Write("plain", "old");
    PutFile(plain, [](const auto& take) {
        for (const char* piece : {"one ", "", "two ", "three"}) take(piece);
    });
    EXPECT_EQ(dir.Read("plain"), "one two three");
    PutFile("/dev/null", [](const auto& take) { take("into a device"); });

    // The source stops half-way (a spool that cannot be read back): the
    // old file stays, and nothing else is left beside it.
    EXPECT_EQ(ErrorOf([&] {
                  PutFile(plain, [](const auto& take) {
                      take("half");
                      ThrowFileError(EIO);
                  });
              }),
              EIO);
    EXPECT_EQ(dir.Read("plain"), "one two three");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(ErrorOf([] { PutFile("/dev/full", [](const auto& take) { take("full"); }); }), ENOSPC);
}

// A new file appears whole under its name or not at all, and never takes
// the place of a file that is there: nothing else is left in the directory.
TEST(CreateNewFile, MakesTheFileWholeAndNeverReplacesOne) {
    StationDir dir;
    FileOutput output;
    const std::string path = (dir.path() / "LPT1-1.pdf").string();
    EXPECT_TRUE(CreateNewFile(path, "%PDF one", output));
    EXPECT_FALSE(CreateNewFile(path, "%PDF two", output));
    EXPECT_EQ(dir.Read("LPT1-1.pdf"), "%PDF one");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A save removes what a killed save of the same file left (a temporary file
// of a process that has ended), unless its caller sees to that itself.
TEST(ReplaceFileWhole, RemovesWhatAKilledSaveLeftUnlessTheCallerDoes) {
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string leftOver = "PENDING.ADI.tmp" + std::to_string(ended) + "-1";
    for (const Leftovers leftovers : {Leftovers::Removed, Leftovers::CallersOwn}) {
        SCOPED_TRACE(leftovers == Leftovers::Removed ? "removed" : "the caller's own");
        StationDir dir;
        dir.Write(leftOver, "<CALL:2>Q1 ");
        FileOutput output;
        ReplaceFileWhole(dir.Write("PENDING.ADI", "old"), "new", output, leftovers);
        EXPECT_EQ(dir.Read("PENDING.ADI"), "new");
        EXPECT_EQ(dir.Exists(leftOver), leftovers == Leftovers::CallersOwn);
    }
}

}  // namespace
}  // namespace qsl
