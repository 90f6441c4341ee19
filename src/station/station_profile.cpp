// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/station_profile.h"

namespace qsl {

// Leaves the four typed values as they are; blanks at a phrase's ends are part of it and survive
// saving because FormatProfile quotes it.
void SetDefaultPhrases(StationProfile& profile) {
    profile.pleasePhrase = "Please QSL - Thanks and 73! de ";
    profile.thanksPhrase = "Thanks for the QSL!  73 de ";
    profile.confirmPhrase = "Confirming our two way ";
    profile.contactOnPhrase = " contact on ";
    profile.mhzOfPhrase = " MHz. of";
    profile.atPhrase = " at ";
    profile.reportPhrase = " UTC.  Your signals were RST ";
}

// The result refers into `profile`, so it must not outlive it.
const std::string& ClosingPhrase(const StationProfile& profile, CardRequest card) {
    return card == CardRequest::Thanks ? profile.thanksPhrase : profile.pleasePhrase;
}

}  // namespace qsl
