// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The functions of libcups that the CUPS printer calls, found in the library
// when a CUPS queue is first used rather than linked at the start: a station
// that never prints through CUPS never maps libcups and what it pulls in.

#include <cups/cups.h>

namespace qsl {

// Every libcups function that the printer and the questions about its jobs
// call, once; each gives the table a member of the function's own type and
// name.
#define QSL_CUPS_FUNCTIONS(X) \
    X(cupsAddOption)          \
    X(cupsCancelJob2)         \
    X(cupsCreateJob)          \
    X(cupsDoRequest)          \
    X(cupsEncryption)         \
    X(cupsFinishDocument)     \
    X(cupsFreeOptions)        \
    X(cupsGetDefault2)        \
    X(cupsLastError)          \
    X(cupsLastErrorString)    \
    X(cupsServer)             \
    X(cupsStartDocument)      \
    X(cupsWriteRequestData)   \
    X(httpAssembleURIf)       \
    X(httpClose)              \
    X(httpConnect2)           \
    X(httpSeparateURI)        \
    X(httpSetTimeout)         \
    X(ippAddString)           \
    X(ippAddStrings)          \
    X(ippContainsString)      \
    X(ippDelete)              \
    X(ippFindAttribute)       \
    X(ippGetBoolean)          \
    X(ippGetInteger)          \
    X(ippGetString)           \
    X(ippNewRequest)          \
    X(ippPort)

struct CupsLibrary {
#define QSL_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    QSL_CUPS_FUNCTIONS(QSL_CUPS_MEMBER)
#undef QSL_CUPS_MEMBER
};

// The functions of the library `soname`. It stays loaded for the rest of the
// run (a second load finds it there). Throws Failure("Device unavailable")
// when the library or any one of the functions is missing.
CupsLibrary LoadCupsLibrary(const char* soname);

}  // namespace qsl
