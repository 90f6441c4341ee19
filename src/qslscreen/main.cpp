// SPDX-License-Identifier: GPL-3.0-or-later
// qslscreen: turns a readable picture source into a screen image file and
// back, so that the program's screens can be redrawn in a text editor.

#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/standard_options.h"
#include "files/failure.h"
#include "files/file_identity.h"
#include "files/file_io.h"
#include "qslscreen/picture_source.h"
#include "text/picture_file.h"

namespace {

constexpr const char* kUsage =
    "usage: qslscreen compile SOURCE PICTURE    build a picture file from its source\n"
    "       qslscreen decompile PICTURE SOURCE  write the source of a picture file\n"
    "       qslscreen --help | --version\n";

// Reads at most `limit` bytes of `name`; a larger file reads as `limit` + 1
// bytes, enough for the caller to tell that it is too large.
std::string ReadWhole(const std::string& name, std::size_t limit) {
    return qsl::InSystemWords(name, [&] {
        const qsl::ReadFile file = qsl::OpenToRead(name, qsl::OpenWait::Yes);
        return qsl::ReadToEnd(file.handle.get(), limit);
    });
}

// Puts the output in place: a file by the safe save, so that a failure
// leaves the old one whole; a device or named pipe written into.
void WriteWhole(const std::string& name, std::string_view bytes) {
    qsl::InSystemWords(name, [&] { qsl::PutFile(name, bytes); });
}

constexpr std::size_t kSourceLimit = 1 << 20;

int Run(const std::vector<std::string>& args) {
    if (args.size() != 3 || (args[0] != "compile" && args[0] != "decompile")) {
        std::cerr << kUsage;
        return qsl::kExitUsage;
    }
    const std::string& input = args[1];
    const std::string& output = args[2];
    if (const auto target = qsl::IdentityOfPath(output); target && target == qsl::IdentityOfPath(input))
        throw qsl::UsageError(output + ": is the input file, not overwritten");
    // A fault of the input is told after its name.
    const auto ofInput = [&input](auto&& translate) {
        try {
            return translate();
        } catch (const qsl::Failure& fault) {
            throw qsl::Failure(input + ": " + fault.what());
        }
    };
    if (args[0] == "compile") {
        const std::string source = ReadWhole(input, kSourceLimit);
        if (source.size() > kSourceLimit) throw qsl::Failure(input + ": too large for a picture source");
        const std::vector<std::uint8_t> image = ofInput([&] { return qsl::qslscreen::CompilePicture(source); });
        WriteWhole(output, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    } else {
        const std::string bytes = ReadWhole(input, qsl::kImageFileSize);
        if (bytes.size() > qsl::kImageFileSize)
            throw qsl::Failure(input + ": larger than a whole-screen picture (4007 bytes)");
        const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
        WriteWhole(output, ofInput([&] { return qsl::qslscreen::DecompilePicture(image); }));
    }
    return qsl::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    if (const qsl::StandardOption option = qsl::FindStandardOption(argc, argv); option != qsl::StandardOption::None)
        return qsl::AnswerStandardOption(option, std::string(kUsage) + "See qslscreen(1).\n", "qslscreen", std::cout,
                                         std::cerr);
    return qsl::RunAtFrontDoor("qslscreen", std::cerr,
                               [&] { return Run(std::vector<std::string>(argv + 1, argv + argc)); });
}
