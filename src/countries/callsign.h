// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Callsigns as logs hold them: the shape of a call, and which part of a
// portable form (DL/K1ABC, K1ABC/P, K1ABC/MM) tells where the station is.

#include <string>
#include <string_view>

namespace qsl::countries {

// `text` without blanks around it, its letters in capitals.
std::string NormalCall(std::string_view text);

// True when `text` (in capitals) has the shape of a callsign, portable
// parts allowed: letters and digits, at least one digit, ending in a letter
// (K1ABC, 3D2AG, 2E0XYZ, 4U1ITU, DL/K1ABC/P), 3 to 20 characters. "LOTW",
// "DIRECT" and "BOX 12" are none.
bool IsCallsign(std::string_view text);

// Which part of a call (in capitals) tells its country.
struct CallLocation {
    enum class Kind {
        Home,      // the call itself, strokes that change nothing left out: K1ABC of K1ABC/P
        Abroad,    // a prefix that says where the station is: DL of DL/K1ABC or K1ABC/DL
        NoCountry  // maritime or aeronautical mobile (K1ABC/MM, /AM), or nothing at all
    };
    Kind kind = Kind::NoCountry;
    std::string_view part;  // the call or the prefix, a piece of the call given
};

// The part of `call` that tells its country. The strokes /P, /M, /A, /QRP,
// /QRPP, /LH (a lighthouse) and a single digit (a call area of the same
// country) change nothing; /MM and /AM after the call leave it with none;
// of two parts left, the shorter is the prefix of the place (the first one
// when they are as long).
CallLocation LocationOf(std::string_view call);

}  // namespace qsl::countries
