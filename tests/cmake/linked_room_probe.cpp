// SPDX-License-Identifier: GPL-3.0-or-later
// A source of the station room that includes its own room and the room it links.
#include "files/failure.h"
#include "station/station_profile.h"
