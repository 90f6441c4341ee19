// SPDX-License-Identifier: GPL-3.0-or-later
#include "countries/card_route.h"

#include <charconv>
#include <initializer_list>

#include "countries/callsign.h"
#include "text/ascii.h"

namespace qsl::countries {

namespace {

// The next word of `text` (blanks between words), taken off it.
std::string_view NextWord(std::string_view& text) {
    // Trimming first means the word starts at position 0; when only blanks are left, the word is
    // empty, which callers take as the end of the text.
    text = TrimBlanks(text);
    const std::size_t end = text.find_first_of(" \t");
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    return word;
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    for (const std::string_view one : words)
        if (word == one) return true;
    return false;
}

}  // namespace

std::optional<std::string> ManagerOf(std::string_view qslVia) {
    std::string text = NormalCall(qslVia);
    // A remark in brackets at the end: "(bureau)", "[direct only]".
    if (!text.empty() && (text.back() == ')' || text.back() == ']')) {
        // Everything from the last matching opening bracket goes: "K1ABC (BUREAU)" leaves "K1ABC
        // ". A closing bracket without its partner means the text can't be read as a route.
        const std::size_t open = text.rfind(text.back() == ')' ? '(' : '[');
        if (open == std::string::npos) return std::nullopt;
        text.erase(open);
    }
    std::string_view rest = text;
    std::string_view word = NextWord(rest);
    // Each lead-in word is optional but the order is fixed, so "QSL VIA : K1ABC" passes through
    // all three steps and arrives at K1ABC.
    if (word == "QSL") word = NextWord(rest);
    if (word == "VIA" || word == "VIA:" || word == "MGR" || word == "MGR:") word = NextWord(rest);
    if (word == ":") word = NextWord(rest);
    if (!IsCallsign(word)) return std::nullopt;
    // After the call, only words of how it goes: "K1ABC via bureau", "K1ABC direct".
    for (std::string_view after = NextWord(rest); !after.empty(); after = NextWord(rest))
        if (!IsOneOf(after, {"VIA", "OR", "BUREAU", "BURO", "DIRECT", "ONLY"})) return std::nullopt;
    // The word is a view into the local text, so it must be copied before that text goes.
    return std::string(word);
}

CardRoute RouteOf(const RouteFields& contact, const CountryFile* countries) {
    CardRoute route;
    route.call = NormalCall(contact.call);
    const std::optional<std::string> manager = ManagerOf(contact.qslVia);
    // A manager equal to the station itself takes neither branch: no manager is flagged and no
    // note is left.
    if (manager && *manager != route.call) {
        route.call = *manager;
        route.viaManager = true;
    } else if (!manager) {
        route.note = TrimBlanks(contact.qslVia);
    }
    if (countries == nullptr) return route;

    const Entity* country = nullptr;
    // DXCC describes the station worked, so it says nothing about a manager's country.
    if (!route.viaManager) {
        const std::string_view number = TrimBlanks(contact.dxcc);
        int dxcc = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), dxcc);
        // An empty field, trailing text or an unknown number leaves the country null, and the call
        // decides below.
        if (error == std::errc() && end == number.data() + number.size()) country = countries->EntityOfNumber(dxcc);
    }
    if (country == nullptr) country = countries->EntityOf(route.call);
    // The pointer leads into the country file, which must outlive the route.
    if (country != nullptr) route.country = &countries->DxccEntity(*country);
    return route;
}

}  // namespace qsl::countries
