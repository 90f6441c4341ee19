// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A client library loaded when a log first needs it, and its functions
// found by name.

#include <string>

namespace qsl::loggers {

// The library `soname`, loaded for the rest of the run; throws
// LoggerFailure("LOG: PACKAGE is not installed (SONAME)") when it is not there.
void* LoadClientLibrary(const char* soname, const std::string& log, const char* package);
// The function `name` of the library, or LoggerFailure.
void* FindClientFunction(void* library, const char* name, const std::string& log, const char* soname);

// A member of a library's table of functions, of the function's own type
// and name.
#define QSL_CLIENT_MEMBER(name) decltype(&::name) name = nullptr;
// Finds the function in `handle` for the member of `library` of its name
// (`log` and `soname` for the message).
#define QSL_CLIENT_FIND(name) \
    library.name = reinterpret_cast<decltype(library.name)>(FindClientFunction(handle, #name, log, soname));

}  // namespace qsl::loggers
