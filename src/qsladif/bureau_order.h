// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bundles of a run in the bureau's order (--sort bureau): the cards of
// each country the cards go to, as the run lays them out, and the lines
// that sum them up at its end.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "countries/country_file.h"

namespace qsl::qsladif {

// The cards of one country, one after the other in the run.
struct Bundle {
    const countries::Entity* country = nullptr;  // nothing: the bundle of the cards of no country
    std::size_t cards = 0;                       // the run's QSL labels in the bundle, a card each
    std::size_t labels = 0;                      // the labels it takes: its cards and the label on top
    std::vector<std::string> calls;              // of no country: the calls, each once, in the run's order
};

// The bundles of `records` (in the bureau's order) whose labels start at
// the records `labelStarts` (in order: a label a contact on the strip, a
// label a station grouped on pages); `topLabels` when each bundle has a
// label of its own on top (--bundles).
std::vector<Bundle> BundlesOf(const std::vector<adif::Record>& records, const std::vector<std::size_t>& labelStarts,
                              const countries::CountryFile& countries, bool topLabels);

// A line a bundle on `err`: "qsladif: bundle DL Fed. Rep. of Germany: 3
// cards, 3 labels"; the calls of no country named.
void TellBundles(const std::vector<Bundle>& bundles, std::ostream& err);

}  // namespace qsl::qsladif
