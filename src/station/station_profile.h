// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program knows of the operator's own station: four values typed on
// the profile screen and seven phrases printed on every label.

#include <string>

#include "station/contact_batch.h"

namespace qsl {

struct StationProfile {
    // In file order.
    std::string firstName;
    std::string ownCall;
    std::string rigInfo;
    std::string antennaInfo;
    std::string pleasePhrase;
    std::string thanksPhrase;
    std::string confirmPhrase;
    std::string contactOnPhrase;
    std::string mhzOfPhrase;
    std::string atPhrase;
    std::string reportPhrase;

    friend bool operator==(const StationProfile&, const StationProfile&) = default;
};

// Sets the seven phrases to the texts a new profile starts with.
void SetDefaultPhrases(StationProfile& profile);

// The closing phrase of a label with that card request.
const std::string& ClosingPhrase(const StationProfile& profile, CardRequest card);

}  // namespace qsl
