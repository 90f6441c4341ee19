// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/page_labels.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "adif/code_page.h"
#include "adif/qso_fields.h"
#include "label_run/label_text.h"
#include "qsladif/card_routes.h"
#include "text/ascii.h"

namespace qsl::qsladif {

namespace {

// When the contact was: its date and time as ADIF writes them, sortable.
std::string When(const adif::Record& record) {
    // The date comes first, so comparing the strings compares the times: 20 December 2026 with
    // TIME_ON 1830 gives "202612201830". Without a readable date the result is empty even if
    // TIME_ON is set, and SortRecords takes that as undated.
    const std::optional<adif::Date> date = adif::ParseAdifDate(record.Get("QSO_DATE"));
    if (!date) return {};
    return adif::AdifDate(*date) + record.Get("TIME_ON");
}

// The record's own BAND wins, converted to code page 437; FREQ is looked at only when BAND is
// empty. With neither, the table cell stays empty.
std::string BandOf(const adif::Record& record) {
    const std::string band = record.Get("BAND");
    if (!band.empty()) return adif::ToCp437(band);
    if (const auto frequency = adif::ParseFrequency(record.Get("FREQ")))
        return adif::BandOf(std::strtod(frequency->c_str(), nullptr));
    return {};
}

LabelLine Line(LineStyle style, std::string text) {
    LabelLine line;
    line.style = style;
    line.Append(text);
    return line;
}

}  // namespace

void SortRecords(std::vector<adif::Record>& records, SortOrder order, const countries::CountryFile* countries) {
    // Returns before the check below, so the log's order needs no country file.
    if (order == SortOrder::Log) return;
    if (order == SortOrder::Bureau && countries == nullptr)
        throw std::logic_error("the bureau's order without a country file");
    // Decorated once: the keys are not made again at each comparison.
    struct Keyed {
        // A field that the asked order does not use keeps the same value in every key, 0 or empty,
        // so one comparison serves all the orders.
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
        if (order != SortOrder::Date) key.call = AsciiUpper(record.Get("CALL"));
        if (order == SortOrder::Bureau) {
            countries::CardRoute route = RouteOfRecord(record, countries);
            // The country is read before the next line moves the call out of the route.
            key.bundle = countries->BundleOrder(route.country);
            key.route = std::move(route.call);
        }
        keys.push_back(std::move(key));
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.bundle != b.bundle) return a.bundle < b.bundle;
        if (a.route != b.route) return a.route < b.route;
        if (a.call != b.call) return a.call < b.call;
        // Without this test an undated contact would come first, since its empty string is less
        // than any date.
        if (a.dated != b.dated) return a.dated;
        return a.when < b.when;
    });
    std::vector<adif::Record> sorted;
    sorted.reserve(records.size());
    // Each index stands in exactly one key, so no record is moved from twice. The keys hold their
    // own strings and stay valid meanwhile.
    for (const Keyed& key : keys) sorted.push_back(std::move(records[key.at]));
    records = std::move(sorted);
}

PageLabels LabelEach(const std::vector<adif::Record>& records, const StationProfile& profile,
                     const LabelOptions& options) {
    PageLabels labels;
    for (std::size_t at = 0; at < records.size(); ++at) {
        const adif::Record& record = records[at];
        labels.labels.push_back(
            {ComposeLabel(RecordToContact(record, profile, options), StationOfRecord(record, profile)), {}, {}});
        // Pushed in step with the label, so that contacts[n] always belongs to labels[n].
        labels.contacts.push_back({at});
    }
    return labels;
}

PageLabels LabelEachStation(const std::vector<adif::Record>& records, const StationProfile& profile,
                            const LabelOptions& options) {
    // The groups in the order each station first comes.
    std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
    for (std::size_t at = 0; at < records.size(); ++at) {
        // The line break keeps the two calls apart, so different pairs cannot run together into
        // one key. A record without STATION_CALLSIGN has an empty second half and is grouped apart
        // from those that name one.
        const std::string key =
            AsciiUpper(records[at].Get("CALL")) + "\n" + AsciiUpper(records[at].Get("STATION_CALLSIGN"));
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        if (group == groups.end()) groups.push_back({key, {at}});
        else group->second.push_back(at);
    }

    PageLabels labels;
    for (const auto& [key, members] : groups) {
        const adif::Record& first = records[members.front()];
        const StationProfile station = StationOfRecord(first, profile);
        std::vector<ContactRecord> contacts;
        // One contact without a frequency turns the column to bands for the whole group, so that a
        // column never mixes the two.
        bool everyOneThanks = true, everyOneHasFrequency = true;
        for (const std::size_t at : members) {
            contacts.push_back(RecordToContact(records[at], profile, options));
            everyOneThanks = everyOneThanks && contacts.back().card == CardRequest::Thanks;
            everyOneHasFrequency = everyOneHasFrequency && !contacts.back().frequency.empty();
        }

        sheets::PageLabel label;
        // The strip's label, to take its heading, rig line and closing line from.
        ContactRecord closing = contacts.front();
        // The card is set before the phrase is made from it, and both before the strip is
        // composed. With two contacts that thank and one that does not, the label asks for a card.
        closing.card = everyOneThanks ? CardRequest::Thanks : CardRequest::Please;
        closing.closingText = ClosingPhrase(station, closing.card);
        const LabelText strip = ComposeLabel(closing, station);
        label.text.lines = {strip.lines.front(), Line(LineStyle::Body, station.confirmPhrase + "contacts:")};
        // Taken by position, so this depends on the order of the lines that ComposeLabel makes.
        label.closing.lines = {strip.lines[3], strip.lines[4]};
        label.table.columns = {"Date", "UTC", everyOneHasFrequency ? "MHz" : "Band", "Mode", "RST"};
        for (std::size_t row = 0; row < members.size(); ++row) {
            const ContactRecord& contact = contacts[row];
            // Row n of `contacts` was made from record members[n], so both are indexed alike.
            label.table.rows.push_back({contact.date, contact.time,
                                        everyOneHasFrequency ? contact.frequency : BandOf(records[members[row]]),
                                        contact.mode, contact.report});
        }
        labels.labels.push_back(std::move(label));
        labels.contacts.push_back(members);
    }
    return labels;
}

std::string ContactName(const adif::Record& record) {
    std::string name = record.Get("CALL");
    // An unreadable date is left out, and the time may then follow the call directly.
    if (const std::optional<adif::Date> date = adif::ParseAdifDate(record.Get("QSO_DATE")))
        name += " " + FormatDate(*date, "YYYY-MM-DD");
    const std::string time = record.Get("TIME_ON");
    // Seconds are dropped: "183000" shows as "1830", and a shorter time is shown whole.
    if (!time.empty()) name += " " + time.substr(0, 4);
    return name;
}

}  // namespace qsl::qsladif
