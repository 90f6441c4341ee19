// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/sort_order.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "adif/qso_fields.h"
#include "qsladif/card_routes.h"
#include "text/ascii.h"

namespace qsl::qsladif {

namespace {

// When the contact was: its date and time as ADIF writes them, sortable.
std::string When(const adif::Record& record) {
    // A date that does not parse gives the empty text, which SortRecords takes as undated even
    // when TIME_ON is filled.
    const std::optional<adif::Date> date = adif::ParseAdifDate(record.Get("QSO_DATE"));
    if (!date) return {};
    return adif::AdifDate(*date) + record.Get("TIME_ON");
}

}  // namespace

// Makes one key a record, sorts the keys, then moves the records into place by the index in each
// key. Key fields that an order does not use keep equal defaults, so one comparison serves Call,
// Date and Bureau.
void SortRecords(std::vector<adif::Record>& records, SortOrder order, const countries::CountryFile* countries) {
    if (order == SortOrder::Log) return;
    if (order == SortOrder::Bureau && countries == nullptr)
        throw std::logic_error("the bureau's order without a country file");
    // Decorated once: the keys are not made again at each comparison.
    struct Keyed {
        std::uint32_t bundle;
        std::string route;
        std::string call;
        bool dated;
        std::string when;
        std::size_t at;
    };
    std::vector<Keyed> keys;
    keys.reserve(records.size());
    for (std::size_t at = 0; at < records.size(); ++at) {
        const adif::Record& record = records[at];
        Keyed key{0, {}, {}, false, When(record), at};
        key.dated = !key.when.empty();
        // Upper case lets calls that differ only in letter case compare equal, so the date decides
        // between them.
        if (order != SortOrder::Date) key.call = AsciiUpper(record.Get("CALL"));
        if (order == SortOrder::Bureau) {
            countries::CardRoute route = RouteOfRecord(record, countries);
            key.bundle = countries->BundleOrder(route.country);
            key.route = std::move(route.call);
        }
        keys.push_back(std::move(key));
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.bundle != b.bundle) return a.bundle < b.bundle;
        if (a.route != b.route) return a.route < b.route;
        if (a.call != b.call) return a.call < b.call;
        // An undated key has an empty `when`, which as text would sort before every date; this
        // test puts it last.
        if (a.dated != b.dated) return a.dated;
        return a.when < b.when;
    });
    std::vector<adif::Record> sorted;
    sorted.reserve(records.size());
    // Each index stands in one key, so no record is moved from twice.
    for (const Keyed& key : keys) sorted.push_back(std::move(records[key.at]));
    records = std::move(sorted);
}

}  // namespace qsl::qsladif
