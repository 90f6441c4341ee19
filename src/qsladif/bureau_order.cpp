// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/bureau_order.h"

#include <algorithm>

#include "qsladif/card_routes.h"
#include "qsladif/selection.h"

namespace qsl::qsladif {

std::vector<Bundle> BundlesOf(const std::vector<adif::Record>& records, const std::vector<std::size_t>& labelStarts,
                              const countries::CountryFile& countries, bool topLabels) {
    std::vector<Bundle> bundles;
    for (const std::size_t start : labelStarts) {
        const countries::CardRoute route = RouteOfRecord(records[start], &countries);
        if (bundles.empty() || bundles.back().country != route.country) {
            bundles.emplace_back();
            bundles.back().country = route.country;
            bundles.back().labels = topLabels ? 1 : 0;
        }
        Bundle& bundle = bundles.back();
        ++bundle.cards;
        ++bundle.labels;
        if (bundle.country == nullptr && std::ranges::find(bundle.calls, route.call) == bundle.calls.end())
            bundle.calls.push_back(route.call);
    }
    return bundles;
}

namespace {

// A call as a line on a terminal shows it: a control byte that a log may
// hold as a '?'.
std::string Shown(std::string call) {
    for (char& c : call)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return call;
}

}  // namespace

void TellBundles(const std::vector<Bundle>& bundles, std::ostream& err) {
    for (const Bundle& bundle : bundles) {
        err << "qsladif: bundle ";
        if (bundle.country != nullptr) err << bundle.country->prefix << " " << bundle.country->name;
        else err << "of no country";
        err << ": " << Counted(bundle.cards, "card", "cards") << ", " << Counted(bundle.labels, "label", "labels");
        for (std::size_t at = 0; at < bundle.calls.size(); ++at)
            err << (at == 0 ? " (" : ", ") << Shown(bundle.calls[at]);
        if (!bundle.calls.empty()) err << ")";
        err << "\n";
    }
}

}  // namespace qsl::qsladif
