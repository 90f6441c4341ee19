// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A station directory of a test's own: a fresh temporary directory made the
// current one for the test's lifetime, with helpers to write pictures and
// files into it.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picture_names.h"
#include "support/picture_file.h"

namespace qsl::test {

// Copies the seven pictures of the directory `from` into `to`.
inline void CopyPictures(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const char* name : pictures::kAll) std::filesystem::copy_file(from / name, to / name);
}

class StationDir {
public:
    StationDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qsl-station-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~StationDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    StationDir(const StationDir&) = delete;
    StationDir& operator=(const StationDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The path of `name` in the directory.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes `name` whole and gives its path.
    std::string Write(const std::string& name, std::string_view bytes) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return File(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
    void Remove(const std::string& name) const { std::filesystem::remove(path_ / name); }

    // A whole-screen picture: blanks on black, `mark` at (1, 1) so a test can
    // tell which picture is shown, and '|' in column 80 of every row so that
    // a wiped row can be seen to keep it.
    static std::string Picture(char mark) {
        return PictureOf(2000, [mark](int cell) {
            return std::pair<char, std::uint8_t>{cell == 0 ? mark : cell % 80 == 79 ? '|' : ' ', 0x07};
        });
    }

    // The seven pictures of the program, marked '1' to '7'.
    void WritePictures() const {
        for (std::size_t i = 0; i < pictures::kAll.size(); ++i)
            Write(pictures::kAll[i], Picture(static_cast<char>('1' + i)));
    }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace qsl::test
