// qslscreen: turns a readable picture source into a screen image file and
// back, so that the program's screens can be redrawn in a text editor.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/file_identity.h"
#include "picture_source.h"
#include "shell/standard_options.h"
#include "text/picture_file.h"

namespace {

constexpr const char* kUsage =
    "usage: qslscreen compile SOURCE PICTURE    build a picture file from its source\n"
    "       qslscreen decompile PICTURE SOURCE  write the source of a picture file\n"
    "       qslscreen --help | --version\n";

// Carries one complete message, already naming the file at fault; main adds the program name and
// turns it into exit status 1.
struct ToolError {
    std::string message;
};

// Reads at most `limit` bytes of `name`; a larger file reads as `limit` + 1
// bytes, enough for the caller to tell that it is too large.
std::string ReadFile(const std::string& name, std::size_t limit) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw ToolError{name + ": " + std::strerror(errno)};
    // The one spare byte makes an oversized file visible: with a limit of 4007, a 5000-byte file
    // yields 4008 bytes, while a file of exactly 4007 yields 4007.
    std::string bytes(limit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so
    // only badbit counts as an error and gcount() supplies the real length.
    if (in.bad()) throw ToolError{name + ": read failed"};
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void WriteFile(const std::string& name, const std::string& bytes) {
    // Opening already empties an existing file, so callers must have read their input and ruled
    // out writing over it before they get here.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError{name + ": " + std::strerror(errno)};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late failure such as a full disk shows up only
    // in the test after it.
    out.close();
    if (!out) throw ToolError{name + ": write failed"};
}

constexpr std::size_t kSourceLimit = 1 << 20;

// Returns 2 for a refused command line and 0 on success; failures while working leave as
// ToolError.
int Run(const std::vector<std::string>& args) {
    if (args.size() != 3 || (args[0] != "compile" && args[0] != "decompile")) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& input = args[1];
    const std::string& output = args[2];
    // Compares file identities rather than names, so two spellings of one path are caught. Testing
    // target first keeps two empty results from counting as a match.
    if (const auto target = qsl::IdentityOfPath(output); target && target == qsl::IdentityOfPath(input)) {
        std::cerr << "qslscreen: " << output << ": is the input file, not overwritten\n";
        return 2;
    }
    if (args[0] == "compile") {
        std::string source = ReadFile(input, kSourceLimit);
        if (source.size() > kSourceLimit) throw ToolError{input + ": too large for a picture source"};
        std::vector<std::uint8_t> image;
        try {
            image = qsl::qslscreen::CompilePicture(source);
        } catch (const qsl::qslscreen::SourceError& fault) {
            throw ToolError{input + ": " + fault.what()};
        }
        // The picture is fully compiled by now, so a rejected source leaves an existing output
        // file untouched.
        WriteFile(output, std::string(image.begin(), image.end()));
    } else {
        std::string bytes = ReadFile(input, qsl::kImageFileSize);
        if (bytes.size() > qsl::kImageFileSize)
            throw ToolError{input + ": larger than a whole-screen picture (4007 bytes)"};
        std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
        try {
            WriteFile(output, qsl::qslscreen::DecompilePicture(image));
        } catch (const ToolError&) {
            throw;
        } catch (const std::runtime_error& fault) {
            throw ToolError{input + ": " + fault.what()};
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    switch (qsl::FindStandardOption(argc, argv)) {
        case qsl::StandardOption::Help:
            std::cout << kUsage << "See qslscreen(1).\n";
            return qsl::EndStandardOutput(std::cout, std::cerr, "qslscreen");
        case qsl::StandardOption::Version:
            std::cout << qsl::VersionLine("qslscreen");
            return qsl::EndStandardOutput(std::cout, std::cerr, "qslscreen");
        case qsl::StandardOption::None: break;
    }
    try {
        // Skips the program name, so args[0] is the command word.
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ToolError& error) {
        std::cerr << "qslscreen: " << error.message << '\n';
        return 1;
    }
}
