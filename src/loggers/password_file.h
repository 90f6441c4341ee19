// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The password of a database server, from a file the user names: never on
// a command line, where every user of the machine can read it.

#include <string>

namespace qsl::loggers {

// The first line of the file `path` (without its line end). Throws
// LoggerFailure when it cannot be read, is not a plain file, or when users
// other than its owner may read or write it (as ssh refuses such a key):
// "PATH: readable by others (chmod 600 PATH)". The password is never part of
// a message.
std::string ReadPasswordFile(const std::string& path);

}  // namespace qsl::loggers
