// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// QLog keeps the ADIF fields that have no column of their own as one JSON
// object in its `fields` column: {"MY_CITY": "Bonn", "TX_PWR": 100}.

#include <string_view>

#include "adif/adif.h"

namespace qsl::loggers {

// Adds each member of the object `json` whose value is a text or a number
// to `record`, its name in upper case, where the record has no field of that
// name yet. Text that is no JSON object adds nothing.
void AddJsonFields(std::string_view json, adif::Record& record);

}  // namespace qsl::loggers
