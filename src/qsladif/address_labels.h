// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif --address: the envelopes of a run of direct cards, one a call the
// cards go to (the station worked, or its QSL manager), in the order its
// QSL labels print, so that cards and envelopes come out in step.

#include <string>
#include <vector>

#include "adif/adif.h"
#include "countries/country_file.h"
#include "label_run/compose.h"

namespace qsl::qsladif {

// The lines of one envelope, as the record holds them (not yet made label
// text): the name, the address, and the country in capitals on its own
// last line.
struct Envelope {
    std::string call;  // where the card goes, in capitals
    std::vector<std::string> lines;
};

// The envelopes of `records` (in the order their labels print): one for
// each call the cards go to, at its first card, from the first of its
// records that holds an address. The name is the record's NAME (for a
// manager, the manager's call, since the record's NAME is the station's),
// else the call, unless the address starts with it; the address the lines
// of ADDRESS, else QTH and STATE; the
// country the record's COUNTRY (of the station), else the name of the
// route's country in `countries` (when there are any), unless the address
// ends with it. A call none of whose records holds an address gets no
// envelope: it is in `withoutAddress`.
struct Envelopes {
    std::vector<Envelope> envelopes;
    std::vector<std::string> withoutAddress;
};
Envelopes EnvelopesOf(const std::vector<adif::Record>& records, const countries::CountryFile* countries);

// A label an envelope, its lines as label text (LogText); the contacts of
// each label are the envelope it is.
LabelSet AddressLabels(const std::vector<Envelope>& envelopes);

}  // namespace qsl::qsladif
