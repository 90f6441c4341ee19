#pragma once
// The two options every qslprint tool knows, given as its only argument:
// --help (usage on standard output) and --version (name, version and
// licence); and how a tool makes sure that what it wrote on standard output
// went out.

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "build_info.h"
#include "core/failure.h"

namespace qsl {

enum class StandardOption { None, Help, Version };

inline StandardOption FindStandardOption(int argc, const char* const* argv) {
    if (argc != 2) return StandardOption::None;
    const std::string_view arg = argv[1];
    if (arg == "--help") return StandardOption::Help;
    if (arg == "--version") return StandardOption::Version;
    return StandardOption::None;
}

// What --version prints: the tool's name and version on one line, then the
// copyright and licence note.
inline std::string VersionText(std::string_view tool) {
    return std::string(tool) + " " + build::kVersion + "\n" + build::kLicenceNote + "\n";
}

// Flushes `out` and says what went wrong with it: empty when everything
// written went out, else the reason ("No space left on device" for
// /dev/full, "Bad file descriptor" for a closed one; "write error" when an
// earlier write failed and its reason is gone).
inline std::string StandardOutputFault(std::ostream& out) {
    if (!out.good()) return "write error";
    errno = 0;
    if (out.flush()) return {};
    const int error = errno;
    return error != 0 ? std::strerror(error) : "write error";
}

// Writes `bytes` on standard output, all of them, or throws Failure
// ("standard output: No space left on device").
inline void WriteStandardOutput(std::ostream& out, std::string_view bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string fault = StandardOutputFault(out);
    if (!fault.empty()) throw Failure("standard output: " + fault);
}

// Ends what a tool wrote on standard output: 0 when it all went out, else
// exit status 1 and one line on `err`, "qsladif: standard output: ...".
inline int EndStandardOutput(std::ostream& out, std::ostream& err, std::string_view tool) {
    const std::string fault = StandardOutputFault(out);
    if (fault.empty()) return 0;
    err << tool << ": standard output: " << fault << "\n";
    return 1;
}

}  // namespace qsl
