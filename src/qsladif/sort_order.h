// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order qsladif prints the records of its logs in (--sort).

#include <vector>

#include "adif/adif.h"
#include "countries/country_file.h"

namespace qsl::qsladif {

enum class SortOrder {
    Log,     // as the logs give them
    Call,    // by callsign, as a QSL bureau wants them, each station's by date and time
    Date,    // by date and time; a contact without a date after those with one
    Bureau,  // in bundles by the country of the card's route (qsladif/bureau_order.h)
};

// `records` in `order`; records that compare equal keep their order. The
// bureau's order needs `countries`: in bundles by the country of each
// card's route, in the order of the countries' primary prefixes (those of no
// country last), and in each bundle by the call the card goes to, then as
// by call.
void SortRecords(std::vector<adif::Record>& records, SortOrder order,
                 const countries::CountryFile* countries = nullptr);

}  // namespace qsl::qsladif
