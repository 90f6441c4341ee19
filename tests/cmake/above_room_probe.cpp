// SPDX-License-Identifier: GPL-3.0-or-later
// A source of the station room that includes the journal, a room above it: it
// must not build.
#include "journal/station_journal.h"
#include "station/station_profile.h"
