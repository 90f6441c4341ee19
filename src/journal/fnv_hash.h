// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 64-bit FNV-1a hash, the journal's check of what it wrote itself: the
// state in JOURNAL.LCK, an append in progress, the tail of a file, and the
// ids and keys of the contacts printed.

#include <cstdint>
#include <string_view>

namespace qsl {

inline constexpr std::uint64_t kFnvStart = 14695981039346656037ull;

// The hash of `bytes`, going on from `hash` (the hash of what came before).
constexpr std::uint64_t Fnv(std::string_view bytes, std::uint64_t hash = kFnvStart) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

}  // namespace qsl
