// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/bureau_order.h"

#include <algorithm>

#include "qsladif/card_routes.h"
#include "qsladif/selection.h"

namespace qsl::qsladif {

// Counts a run's cards into bundles of neighbouring labels with the same country, then uses those
// counts to lay a label on top of each bundle and to print a line about it. A bundle holds counts
// and no positions, so WithBundleLabels must get the labels in the same order that BundlesOf
// counted them in. The country of a bundle is a plain pointer taken from the card's route, so the
// entity it points to must live as long as the bundles are used.
std::vector<Bundle> BundlesOf(const std::vector<adif::Record>& records, const ComposedRun& labels,
                              const countries::CountryFile& countries, bool topLabels) {
    std::vector<Bundle> bundles;
    for (std::size_t label = 0; label < labels.size(); ++label) {
        const std::span<const std::size_t> contacts = labels.Contacts(label);
        // front() below needs at least one contact; a label without any counts in no bundle.
        if (contacts.empty()) continue;
        const countries::CardRoute route = RouteOfRecord(records[contacts.front()], &countries);
        // Looks at the last bundle alone, so the order of the labels decides: DL, DL, F makes
        // bundles of 2 and 1, while DL, F, DL makes three. Neighbours without a country compare
        // equal as null and share a bundle.
        if (bundles.empty() || bundles.back().country != route.country) {
            bundles.emplace_back();
            bundles.back().country = route.country;
            // The label on top is counted as the bundle opens: three cards make 4 labels with it,
            // 3 without.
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

LabelLine Line(LineStyle style, std::string text) {
    LabelLine line;
    line.style = style;
    line.Append(text);
    return line;
}

// The label on top of `bundle`: its prefix, its country (or the calls of
// no country) and its cards.
Label TopLabel(const Bundle& bundle) {
    Label label;
    std::vector<LabelLine>& lines = label.text.lines;
    if (bundle.country != nullptr) {
        lines.push_back(Line(LineStyle::Heading, LogText(bundle.country->prefix)));
        lines.push_back(Line(LineStyle::Body, LogText(bundle.country->name)));
    } else {
        lines.push_back(Line(LineStyle::Heading, "No country"));
        std::string calls;
        for (const std::string& call : bundle.calls) calls += (calls.empty() ? "" : ", ") + call;
        lines.push_back(Line(LineStyle::Body, LogText(calls)));
    }
    lines.push_back(Line(LineStyle::Body, Counted(bundle.cards, "card", "cards")));
    return label;
}

}  // namespace

LabelSet WithBundleLabels(LabelSet labels, const std::vector<Bundle>& bundles) {
    LabelSet out;
    std::size_t next = 0;  // the next label of `labels`
    for (const Bundle& bundle : bundles) {
        out.labels.push_back(TopLabel(bundle));
        // An empty entry keeps contacts in step with labels, which share their index.
        out.contacts.emplace_back();
        // next runs on from bundle to bundle: with 2 and 3 cards, the first takes labels 0 and 1,
        // the second 2 to 4. The cards of all bundles may not add up to more than the labels
        // given.
        for (std::size_t card = 0; card < bundle.cards; ++card, ++next) {
            out.labels.push_back(std::move(labels.labels[next]));
            out.contacts.push_back(std::move(labels.contacts[next]));
        }
    }
    return out;
}

void TellBundles(const std::vector<Bundle>& bundles, std::ostream& err) {
    for (const Bundle& bundle : bundles) {
        err << "qsladif: bundle ";
        if (bundle.country != nullptr) err << bundle.country->prefix << " " << bundle.country->name;
        else err << "of no country";
        err << ": " << Counted(bundle.cards, "card", "cards") << ", " << Counted(bundle.labels, "label", "labels");
        for (std::size_t at = 0; at < bundle.calls.size(); ++at)
            err << (at == 0 ? " (" : ", ") << ShownCall(bundle.calls[at]);
        if (!bundle.calls.empty()) err << ")";
        err << "\n";
    }
}

}  // namespace qsl::qsladif
