// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order qsladif prints the records of its logs in (--sort).

#include <vector>

#include "adif/adif.h"

namespace qsl::qsladif {

enum class SortOrder {
    Log,   // as the logs give them
    Call,  // by callsign, as a QSL bureau wants them, each station's by date and time
    Date,  // by date and time; a contact without a date after those with one
};

// `records` in `order`; records that compare equal keep their order.
void SortRecords(std::vector<adif::Record>& records, SortOrder order);

}  // namespace qsl::qsladif
