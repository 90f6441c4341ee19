// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: a broken invariant is reported and aborts, so
// libFuzzer keeps the input that showed it.

#include <cstdio>
#include <cstdlib>

namespace qsl::fuzz {

inline void Require(bool holds, const char* invariant) {
    if (holds) return;
    std::fprintf(stderr, "broken invariant: %s\n", invariant);
    std::abort();
}

}  // namespace qsl::fuzz
