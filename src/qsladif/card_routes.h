// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif's use of the country files: read once a run from the station's,
// the user's or Debian's directory; what --cty says of them; and the route
// of a record's card.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "adif/adif.h"
#include "countries/card_route.h"
#include "countries/country_search.h"
#include "qsladif/options.h"

namespace qsl::qsladif {

// The country files of the station that `options` names; nothing when no
// directory holds a cty.dat. Throws Failure naming the file (and its line)
// for one that cannot be read whole.
std::optional<countries::StationCountries> ReadStationCountries(const Options& options);

// As ReadStationCountries, for a run that cannot go on without them:
// throws Failure, naming the directories looked in, when there is none.
countries::StationCountries NeedStationCountries(const Options& options, std::string_view why);

// The country files that --list and --address show the routes by. Without
// the bureau's order, one that cannot be read is a warning on `err` and no
// country is shown; that order needs them (as NeedStationCountries).
std::optional<countries::StationCountries> ShownCountries(const Options& options, std::ostream& err);

// --cty: which cty.dat the station's runs use, its date and its number of
// entities, and where the entity numbers come from. Returns the exit
// status.
int ShowCountryFile(const Options& options, std::ostream& out, std::ostream& err);

// A call of a log as a line on a terminal shows it: a control byte that a
// log may hold as a '?'.
std::string ShownCall(std::string call);

// The route of the card of `record`: from its CALL, QSL_VIA and DXCC.
countries::CardRoute RouteOfRecord(const adif::Record& record, const countries::CountryFile* countries);

}  // namespace qsl::qsladif
