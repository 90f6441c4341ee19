// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/cups_library.h"

#include <dlfcn.h>

#include "files/failure.h"

namespace qsl {

CupsLibrary LoadCupsLibrary(const char* soname) {
    // Never closed: libcups keeps state of its own (the server, the last
    // error, open connections) for as long as the program runs.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw Failure("Device unavailable");
    CupsLibrary library;
#define QSL_CUPS_FIND(name)                                                          \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, #name)); \
    if (library.name == nullptr) throw Failure("Device unavailable");
    QSL_CUPS_FUNCTIONS(QSL_CUPS_FIND)
#undef QSL_CUPS_FIND
    return library;
}

}  // namespace qsl
