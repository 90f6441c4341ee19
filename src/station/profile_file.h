// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The station profile on disk: "INFO.DTA", one line of eleven quoted fields.
// Reading follows the forgiving rules of a hand-edited text file; writing
// always produces the exact one-line form and never leaves a damaged file.

#include <cstddef>
#include <string>
#include <string_view>

#include "files/safe_file.h"
#include "station/station_profile.h"

namespace qsl {

// The profile's file in the station directory.
inline constexpr const char* kProfileFileName = "INFO.DTA";

// Fills all eleven fields from `bytes`, the content of a profile file.
// Throws Failure("Input past end of file") when fewer than eleven fields are
// there; the profile is then left as it was.
void ParseProfile(StationProfile& profile, std::string_view bytes);

// Reads the profile file. A missing file is Failure("File not found"), other
// disk errors their own text; the file is closed before any failure leaves.
void LoadProfile(StationProfile& profile, const std::string& path = kProfileFileName);

// The exact file content: eleven quoted fields, commas between, CR LF.
std::string FormatProfile(const StationProfile& profile);

// Replaces the profile file whole: the new line goes to a temporary file in
// the same directory, is flushed to disk and renamed over the old one, so a
// failure ("Path/File access error", "Disk full", ...) leaves the old file
// as it was and no temporary file behind.
void SaveProfile(const StationProfile& profile, const std::string& path = kProfileFileName);
void SaveProfile(const StationProfile& profile, const std::string& path, FileOutput& output);

}  // namespace qsl
