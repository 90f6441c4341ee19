// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "console/text_console.h"
#include "station/station_profile.h"

namespace qsl {

// Menu choice 2: shows the four operator values and changes them with the
// commands C, N, R and A; G saves the whole profile and returns.
void ProfileEditor(TextConsole& console, StationProfile& profile);

}  // namespace qsl
