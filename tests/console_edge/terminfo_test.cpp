// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's own reader of compiled terminfo entries, held against the
// terminfo library itself on every entry the system has.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "console/renderer.h"

// Last: the terminfo header defines many short macro names.
#include <term.h>

namespace qsl {
namespace {

namespace fs = std::filesystem;

// What the terminfo library says of `term`: REP and SU there or not.
std::optional<TerminalTraits> LibraryTraits(const std::string& term) {
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int status = 0;
    std::optional<TerminalTraits> traits;
    TERMINAL* const previous = cur_term;
    if (::setupterm(term.c_str(), sink, &status) == 0) {
        const auto has = [](const char* name) {
            const char* value = ::tigetstr(name);
            return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
        };
        traits = TerminalTraits{has("rep"), has("indn")};
        TERMINAL* const read = cur_term;
        ::set_curterm(previous);
        ::del_curterm(read);
    }
    ::close(sink);
    return traits;
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh directory of the test's own, removed with everything in it.
class OwnDirectory {
public:
    OwnDirectory() {
        std::string pattern = (fs::temp_directory_path() / "qsl-terminfo-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~OwnDirectory() {
        std::error_code error;
        if (!path_.empty()) fs::remove_all(path_, error);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Sets an environment variable for one scope.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TerminfoReader, AgreesWithTheTerminfoLibraryOnEveryEntryOfTheSystem) {
    int entries = 0;
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(directory, error)) {
            if (!file.is_regular_file()) continue;
            const std::string term = file.path().filename().string();
            const std::optional<TerminalTraits> library = LibraryTraits(term);
            if (!library) continue;
            SCOPED_TRACE(term);
            const TerminalTraits ours = TraitsOfTerminal(term.c_str());
            EXPECT_EQ(ours.repeat, library->repeat);
            EXPECT_EQ(ours.scrollUp, library->scrollUp);
            ++entries;
        }
    }
    EXPECT_GT(entries, 0) << "no terminfo entry on this system";
}

// $TERMINFO is looked in first, and an entry kept under its first letter's
// hex code (as on some systems) is found.
TEST(TerminfoReader, OwnDirectoryComesFirstAndHexLettersAreFound) {
    const std::optional<std::string> xterm = [] {
        for (const char* path : {"/usr/share/terminfo/x/xterm-256color", "/lib/terminfo/x/xterm-256color"})
            if (fs::exists(path)) return std::optional<std::string>(path);
        return std::optional<std::string>();
    }();
    ASSERT_TRUE(xterm.has_value());
    const std::string linuxEntry =
        fs::exists("/lib/terminfo/l/linux") ? "/lib/terminfo/l/linux" : "/usr/share/terminfo/l/linux";
    OwnDirectory own;
    ASSERT_FALSE(own.path().empty());
    fs::create_directories(own.path() / "6d");  // the hex code of "m"
    fs::copy_file(*xterm, own.path() / "6d" / "my-terminal");
    fs::create_directories(own.path() / "x");
    fs::copy_file(linuxEntry, own.path() / "x" / "xterm-256color");  // an own xterm-256color without REP or SU
    const EnvironmentVariable terminfo("TERMINFO", own.path().string());
    const TerminalTraits mine = TraitsOfTerminal("my-terminal");
    EXPECT_TRUE(mine.repeat);
    EXPECT_TRUE(mine.scrollUp);
    const TerminalTraits shadowed = TraitsOfTerminal("xterm-256color");
    EXPECT_FALSE(shadowed.repeat);
    EXPECT_FALSE(shadowed.scrollUp);
}

// Bytes that are no whole entry give no traits and are never read past
// their end: every cut of a real entry, a wrong magic number, offsets that
// point outside the table.
TEST(TerminfoReader, BrokenEntriesGiveNoTraits) {
    const std::string whole =
        Bytes(fs::exists("/usr/share/terminfo/x/xterm-256color") ? "/usr/share/terminfo/x/xterm-256color"
                                                                 : "/lib/terminfo/x/xterm-256color");
    ASSERT_GT(whole.size(), 12u);
    const TerminalTraits full = TraitsOfEntry(whole);
    ASSERT_TRUE(full.repeat && full.scrollUp);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::string cut = whole.substr(0, length);  // its own buffer, so that a sanitizer sees any overread
        const TerminalTraits traits = TraitsOfEntry(cut);
        if (length < 12) {
            EXPECT_FALSE(traits.repeat || traits.scrollUp) << length;
        }
    }
    std::string wrongMagic = whole;
    wrongMagic[0] = 0x1b;
    EXPECT_FALSE(TraitsOfEntry(wrongMagic).repeat);
    std::string hugeTable = whole;
    hugeTable[10] = '\xff';
    hugeTable[11] = '\x7f';
    EXPECT_FALSE(TraitsOfEntry(hugeTable).repeat);
    std::string negativeCounts = whole;
    negativeCounts[9] = '\x80';
    EXPECT_FALSE(TraitsOfEntry(negativeCounts).scrollUp);
}

}  // namespace
}  // namespace qsl
