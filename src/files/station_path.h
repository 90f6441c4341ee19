// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The station directory: where INFO.DTA, the contact files and the LPT1
// entry of one station are found.

#include <string>
#include <string_view>

namespace qsl {

// `name` in the station directory `directory`; the current directory (""
// or ".") gives `name` alone.
std::string StationPath(const std::string& directory, std::string_view name);

// The last part of `path`: the name the operator knows the file by.
std::string FileNameOf(const std::string& path);

}  // namespace qsl
