// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the card of a contact goes: to the QSL manager its QSL_VIA names,
// else to the station worked; and the country of that route, which the
// outgoing bureau sorts by.

#include <optional>
#include <string>
#include <string_view>

#include "countries/country_file.h"

namespace qsl::countries {

// The callsign of the manager that a QSL_VIA names, in capitals: "K1ABC",
// "via K1ABC", "QSL via K1ABC", "K1ABC (bureau)", "K1ABC direct" all give
// K1ABC. Nothing for a QSL_VIA that holds no callsign alone (an address,
// "direct", "LoTW only", "K1ABC or K2XYZ").
std::optional<std::string> ManagerOf(std::string_view qslVia);

// The fields of a contact that decide its route, as the record holds them.
struct RouteFields {
    std::string_view call;    // CALL
    std::string_view qslVia;  // QSL_VIA
    std::string_view dxcc;    // DXCC: the ADIF entity number of the station worked
};

struct CardRoute {
    std::string call;         // where the card goes, in capitals: the manager, else the station worked
    bool viaManager = false;  // the route is a manager other than the station itself
    // The country of the route, of the DXCC list (a WAE-only entity such as
    // Sicily gives its DXCC entity, Italy, where the entity numbers are
    // known); nothing for /MM, for a call no prefix matches, or without a
    // country file.
    const Entity* country = nullptr;
    std::string note;  // a QSL_VIA that is no route, as the record holds it, to be shown
};

// The route of a contact. A manager's country comes from the manager's
// call; the station's from the record's DXCC where `countries` knows that
// number, else from its call.
CardRoute RouteOf(const RouteFields& contact, const CountryFile* countries);

}  // namespace qsl::countries
