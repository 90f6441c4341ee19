// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The station profile of the worked example: Tom, Q9ABC, a 100 W
// transceiver and a 3-element beam, with the default phrases.

#include "station/station_profile.h"

namespace qsl::test {

inline StationProfile TomProfile() {
    StationProfile profile;
    SetDefaultPhrases(profile);
    profile.firstName = "Tom";
    profile.ownCall = "Q9ABC";
    profile.rigInfo = "100 W transceiver";
    profile.antennaInfo = "3-element beam";
    return profile;
}

}  // namespace qsl::test
