// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/sort_order.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "adif/qso_fields.h"

namespace qsl::qsladif {

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// When the contact was: its date and time as ADIF writes them, sortable.
std::string When(const adif::Record& record) {
    const std::optional<adif::Date> date = adif::ParseAdifDate(record.Get("QSO_DATE"));
    if (!date) return {};
    return adif::AdifDate(*date) + record.Get("TIME_ON");
}

}  // namespace

void SortRecords(std::vector<adif::Record>& records, SortOrder order) {
    if (order == SortOrder::Log) return;
    // Decorated once: the keys are not made again at each comparison.
    struct Keyed {
        std::string call;
        bool dated;
        std::string when;
        std::size_t at;
    };
    std::vector<Keyed> keys;
    keys.reserve(records.size());
    for (std::size_t at = 0; at < records.size(); ++at) {
        const std::string when = When(records[at]);
        keys.push_back(
            {order == SortOrder::Call ? Upper(records[at].Get("CALL")) : std::string(), !when.empty(), when, at});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.call != b.call) return a.call < b.call;
        if (a.dated != b.dated) return a.dated;
        return a.when < b.when;
    });
    std::vector<adif::Record> sorted;
    sorted.reserve(records.size());
    for (const Keyed& key : keys) sorted.push_back(std::move(records[key.at]));
    records = std::move(sorted);
}

}  // namespace qsl::qsladif
