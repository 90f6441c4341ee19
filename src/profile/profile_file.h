#pragma once
// The station profile file "INFO.DTA": one line of eleven quoted fields.

#include <string>

#include "profile/station_profile.h"

namespace qsl {

// Reads the eleven fields; raises Failure ("File not found", "Input past end
// of file", ...) with the file closed.
void LoadProfile(StationProfile& profile, const std::string& path = "INFO.DTA");

// The file's one line: the eleven values in quotes, commas between, CR LF.
std::string FormatProfile(const StationProfile& profile);

// Replaces the file whole, never leaving a damaged one behind.
void SaveProfile(const StationProfile& profile, const std::string& path = "INFO.DTA");

}  // namespace qsl
