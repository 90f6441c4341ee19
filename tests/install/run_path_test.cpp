// SPDX-License-Identifier: GPL-3.0-or-later
// The run path of every program and of the page library, as built and as
// installed: each entry names a folder by its full path, none is empty (the
// loader takes an empty entry, or a relative one, for a folder of the
// directory the program was started in).

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/station_dir.h"

namespace qsl {
namespace {

// The DT_RUNPATH or DT_RPATH string of a 64-bit ELF file, or nothing when it
// has neither.
std::optional<std::string> RunPathOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header || bytes.compare(0, SELFMAG, ELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error(file.string() + ": not a 64-bit ELF file");
    std::memcpy(&header, bytes.data(), sizeof header);
    auto section = [&](std::size_t index) {
        Elf64_Shdr s;
        const std::size_t at = header.e_shoff + index * header.e_shentsize;
        if (at + sizeof s > bytes.size()) throw std::runtime_error(file.string() + ": section past the end");
        std::memcpy(&s, bytes.data() + at, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC) continue;
        const Elf64_Shdr strings = section(dynamic.sh_link);
        for (std::size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            if (entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH)
                return std::string(bytes.c_str() + strings.sh_offset + entry.d_un.d_val);
        }
    }
    return std::nullopt;
}

// The entries of a run path that do not name a folder by its full path.
std::vector<std::string> RelativeEntries(const std::string& runPath) {
    std::vector<std::string> relative;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = runPath.find(':', start);
        const std::string entry = runPath.substr(start, end - start);
        if (entry.empty() || (entry[0] != '/' && entry.rfind("$ORIGIN", 0) != 0))
            relative.push_back(entry.empty() ? "(empty)" : entry);
        if (end == std::string::npos) return relative;
        start = end + 1;
    }
}

void ExpectNoRelativeEntry(const std::filesystem::path& file) {
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    const std::optional<std::string> runPath = RunPathOf(file);
    if (!runPath) return;
    EXPECT_EQ(RelativeEntries(*runPath), std::vector<std::string>{}) << file << ": run path \"" << *runPath << "\"";
}

TEST(RunPath, NoBuiltProgramLoadsFromTheCurrentDirectory) {
    for (const char* file : {QSLPRINT_BINARY, QSLADIF_BINARY, QSLPREVIEW_BINARY, QSLSCREEN_BINARY, QSL_SHEETS_LIBRARY})
        ExpectNoRelativeEntry(file);
}

TEST(RunPath, NoInstalledProgramLoadsFromTheCurrentDirectory) {
    test::StationDir stage;
    const test::CommandResult install =
        test::RunCommand({"/usr/bin/env", "DESTDIR=" + stage.path().string(), QSL_CMAKE, "--install", QSL_BUILD_DIR});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const std::filesystem::path bin = stage.path().string() + QSL_INSTALL_BINDIR;
    for (const char* program : {"qslprint", "qsladif", "qslpreview", "qslscreen"}) ExpectNoRelativeEntry(bin / program);
    // The programs that draw pages find the installed library, and nothing of the build tree.
    for (const char* program : {"qslprint", "qsladif"}) {
        EXPECT_EQ(RunPathOf(bin / program), std::optional<std::string>(QSL_SHEETS_INSTALL_DIR)) << program;
    }
    ExpectNoRelativeEntry(stage.path().string() + QSL_SHEETS_INSTALL_DIR + "/libqslsheets.so");
}

TEST(RunPath, EmptyAndRelativeEntriesAreFound) {
    EXPECT_EQ(RelativeEntries("/usr/lib/qslprint"), std::vector<std::string>{});
    EXPECT_EQ(RelativeEntries("$ORIGIN/../lib"), std::vector<std::string>{});
    EXPECT_EQ(RelativeEntries("/a/b:"), std::vector<std::string>{"(empty)"});
    EXPECT_EQ(RelativeEntries(":/a"), std::vector<std::string>{"(empty)"});
    EXPECT_EQ(RelativeEntries("/a::lib"), (std::vector<std::string>{"(empty)", "lib"}));
}

}  // namespace
}  // namespace qsl
