// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Menu choice 3: prints the alignment test as often as the operator asks,
// so that the labels can be lined up in the printer (on the strip a block
// of "X" one label high, on sheets and rolls the outline page).

#include <functional>

#include "console/text_console.h"

namespace qsl {

// Shows the alignment screen and runs `printTest` on each "Y" or "y";
// returns on any other answer (the caller shows the main menu).
void LabelAlignment(TextConsole& console, const std::function<void()>& printTest);

}  // namespace qsl
