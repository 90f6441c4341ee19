// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The size of the PC's colour text screen: 25 rows of 80 cells.

namespace qsl {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

}  // namespace qsl
