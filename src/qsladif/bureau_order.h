// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bundles of a run in the bureau's order (--sort bureau): the cards of
// each country the cards go to, as the run lays them out, the label on top
// of each (--bundles), and the lines that sum them up at its end.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "countries/country_file.h"
#include "label_run/compose.h"

namespace qsl::qsladif {

// The cards of one country, one after the other in the run.
struct Bundle {
    const countries::Entity* country = nullptr;  // nothing: the bundle of the cards of no country
    std::size_t cards = 0;                       // the run's QSL labels in the bundle, a card each
    std::size_t labels = 0;                      // the labels it takes: its cards and the label on top
    std::vector<std::string> calls;              // of no country: the calls, each once, in the run's order
};

// The bundles of the labels of `records` (in the bureau's order: a label a
// contact, or a station's contacts grouped); `topLabels` when each bundle
// has a label of its own on top (--bundles).
std::vector<Bundle> BundlesOf(const std::vector<adif::Record>& records, const ComposedRun& labels,
                              const countries::CountryFile& countries, bool topLabels);

// `labels` with a label before each bundle's first card that names the
// bundle's prefix and country and its number of cards, to lay on top of
// it; such a label shows no contact.
LabelSet WithBundleLabels(LabelSet labels, const std::vector<Bundle>& bundles);

// A line a bundle on `err`: "qsladif: bundle DL Fed. Rep. of Germany: 3
// cards, 3 labels"; the calls of no country named.
void TellBundles(const std::vector<Bundle>& bundles, std::ostream& err);

}  // namespace qsl::qsladif
