#pragma once
// The message texts of failed file operations, as the operator reads them.

#include <string>

namespace qsl {

// The text for a system error number: ENOENT "File not found", ENOSPC
// "Disk full", and so on; anything unknown is "Disk-media error".
std::string FileErrorText(int error);

// Throws Failure(FileErrorText(error)).
[[noreturn]] void ThrowFileError(int error);

}  // namespace qsl
