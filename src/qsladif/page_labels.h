// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif's labels on sheets and rolls: the records in the order asked for,
// and the labels they make, one a contact or, grouped, one a station worked
// with its contacts as a table.

#include <string>
#include <vector>

#include "adif/adif.h"
#include "countries/country_file.h"
#include "journal/contact_adif.h"
#include "sheets/page_run.h"
#include "station/station_profile.h"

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

// The labels of a run on pages, and for each the contacts it holds (indexes
// into the records), to say which contact a cut label was.
struct PageLabels {
    std::vector<sheets::PageLabel> labels;
    std::vector<std::vector<std::size_t>> contacts;
};

// One label a record, with the lines of the strip's label.
PageLabels LabelEach(const std::vector<adif::Record>& records, const StationProfile& profile,
                     const LabelOptions& options);

// One label a station worked (the same CALL, in any case, from the same own
// call), in the order each station first comes: its callsign, the words that
// open the strip's line 2 and "contacts:", a table of its contacts (date,
// UTC, MHz or band, mode, report), and under it the rig line and the closing
// line. The closing phrase thanks when every contact of the group does, and
// asks for a card otherwise. The station's values are those of its first
// record.
PageLabels LabelEachStation(const std::vector<adif::Record>& records, const StationProfile& profile,
                            const LabelOptions& options);

// A contact as a line of a message: "Q1XYZ 2026-12-20 1830".
std::string ContactName(const adif::Record& record);

}  // namespace qsl::qsladif
