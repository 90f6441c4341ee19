#pragma once
// The two options every qslprint tool knows, given as its only argument:
// --help (usage on standard output) and --version (name and version).

#include <string>
#include <string_view>

#include "build_info.h"

namespace qsl {

enum class StandardOption { None, Help, Version };

inline StandardOption FindStandardOption(int argc, const char* const* argv) {
    if (argc != 2) return StandardOption::None;
    const std::string_view arg = argv[1];
    if (arg == "--help") return StandardOption::Help;
    if (arg == "--version") return StandardOption::Version;
    return StandardOption::None;
}

inline std::string VersionLine(std::string_view tool) { return std::string(tool) + " " + build::kVersion + "\n"; }

}  // namespace qsl
