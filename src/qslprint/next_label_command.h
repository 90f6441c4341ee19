// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `qslprint --next-label N`: the next free label of the sheet in the
// station's printer is N from now on (a new sheet, or one turned over). It
// sets that and ends; it starts no screen.

#include <cstdio>
#include <string_view>

namespace qsl {

// Sets the next free label of the station in `directory` to `number` (as
// typed), under the journal's lock. Returns the exit status: 0 done, 1 the
// settings, the stock or the file failed, 2 `number` is no label's number;
// the reason is one line on `err`.
int SetNextLabel(std::string_view number, std::FILE* err, const char* directory = ".");

}  // namespace qsl
