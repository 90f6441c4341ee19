// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/address_labels.h"

#include <algorithm>
#include <unordered_map>

#include "countries/callsign.h"
#include "qsladif/card_routes.h"
#include "text/ascii.h"

namespace qsl::qsladif {

namespace {

// The lines of an ADDRESS as the record holds them (CR LF or LF between
// them), without blanks around them or empty ones.
std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = TrimBlanks(text.substr(0, end));
        if (!line.empty()) lines.emplace_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// The envelope of `record`'s card, going to `route`; nothing when the
// record holds no address.
std::optional<Envelope> EnvelopeOf(const adif::Record& record, const countries::CardRoute& route) {
    std::vector<std::string> address = LinesOf(record.Value("ADDRESS"));
    if (address.empty()) {
        for (const char* field : {"QTH", "STATE"}) {
            const std::string_view value = TrimBlanks(record.Value(field));
            if (!value.empty()) address.emplace_back(value);
        }
    }
    if (address.empty()) return std::nullopt;
    Envelope envelope;
    envelope.call = route.call;
    const std::string_view name = TrimBlanks(record.Value("NAME"));
    const std::string addressee = route.viaManager || name.empty() ? route.call : std::string(name);
    // Many logs keep the name as the first line of the address.
    if (AsciiUpper(address.front()) != AsciiUpper(addressee)) envelope.lines.push_back(addressee);
    std::string country;
    if (!route.viaManager) country = TrimBlanks(record.Value("COUNTRY"));
    if (country.empty() && route.country != nullptr) country = route.country->name;
    if (!country.empty() && AsciiUpper(address.back()) == AsciiUpper(country)) address.pop_back();
    envelope.lines.insert(envelope.lines.end(), address.begin(), address.end());
    if (!country.empty()) envelope.lines.push_back(AsciiUpper(country));
    return envelope;
}

}  // namespace

Envelopes EnvelopesOf(const std::vector<adif::Record>& records, const countries::CountryFile* countries) {
    Envelopes out;
    // Each call the cards go to, in the order of its first card: its
    // envelope, or nothing yet.
    std::vector<std::optional<Envelope>> found;
    std::vector<std::string> calls;
    std::unordered_map<std::string, std::size_t> places;
    for (const adif::Record& record : records) {
        const countries::CardRoute route = RouteOfRecord(record, countries);
        const auto [place, added] = places.emplace(route.call, found.size());
        if (added) {
            found.emplace_back();
            calls.push_back(route.call);
        }
        std::optional<Envelope>& envelope = found[place->second];
        if (!envelope) envelope = EnvelopeOf(record, route);
    }
    for (std::size_t at = 0; at < found.size(); ++at) {
        if (found[at]) out.envelopes.push_back(std::move(*found[at]));
        else out.withoutAddress.push_back(calls[at]);
    }
    return out;
}

LabelSet AddressLabels(const std::vector<Envelope>& envelopes) {
    LabelSet labels;
    for (std::size_t at = 0; at < envelopes.size(); ++at) {
        Label& label = labels.labels.emplace_back();
        for (const std::string& text : envelopes[at].lines) {
            LabelLine& line = label.text.lines.emplace_back();
            line.Append(LogText(text));
        }
        labels.contacts.push_back({at});
    }
    return labels;
}

}  // namespace qsl::qsladif
