// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/library_loader.h"

#include <dlfcn.h>

#include "loggers/logger_failure.h"

namespace qsl::loggers {

void* LoadClientLibrary(const char* soname, const std::string& log, const char* package) {
    // Never closed: the client libraries keep state of their own for as
    // long as the program runs, and a second load finds them there.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw LoggerFailure(log + ": " + package + " is not installed (" + soname + ")");
    }
    return handle;
}

void* FindClientFunction(void* library, const char* name, const std::string& log, const char* soname) {
    void* function = ::dlsym(library, name);
    if (function == nullptr) throw LoggerFailure(log + ": " + soname + " lacks " + name);
    return function;
}

}  // namespace qsl::loggers
