#pragma once
// The station profile on disk: "INFO.DTA", one line of eleven quoted fields.
// Reading follows the forgiving rules of a hand-edited text file; writing
// always produces the exact one-line form and never leaves a damaged file.

#include <cstddef>
#include <string>
#include <string_view>

#include "profile/station_profile.h"

namespace qsl {

// Fills all eleven fields from `bytes`, the content of a profile file.
// Throws Failure("Input past end of file") when fewer than eleven fields are
// there; the profile is then left as it was.
void ParseProfile(StationProfile& profile, std::string_view bytes);

// Reads the profile file. A missing file is Failure("File not found"), other
// disk errors their own text; the file is closed before any failure leaves.
void LoadProfile(StationProfile& profile, const std::string& path = "INFO.DTA");

// The exact file content: eleven quoted fields, commas between, CR LF.
std::string FormatProfile(const StationProfile& profile);

// Where the bytes of a save go on their way to the disk. The real one calls
// write(2) and fsync(2); tests put a full disk in its place.
class FileOutput {
public:
    virtual ~FileOutput() = default;
    // As write(2): the bytes taken, or -1 with errno set.
    virtual long Write(int fd, const char* data, std::size_t size);
    // As fsync(2): 0, or -1 with errno set.
    virtual int Sync(int fd);
};

// Replaces the profile file whole: the new line goes to a temporary file in
// the same directory, is flushed to disk and renamed over the old one, so a
// failure ("Path/File access error", "Disk full", ...) leaves the old file
// as it was and no temporary file behind.
void SaveProfile(const StationProfile& profile, const std::string& path = "INFO.DTA");
void SaveProfile(const StationProfile& profile, const std::string& path, FileOutput& output);

}  // namespace qsl
