// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "console/text_console.h"
#include "station/station_profile.h"

namespace qsl {

// Builds a new profile when "INFO.DTA" cannot be read: default phrases, the
// four operator values asked on the profile screen, then the save. The caller
// shows the main menu afterwards.
void FirstRunSetup(TextConsole& console, StationProfile& profile);

}  // namespace qsl
