// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --calls FILE: the calls of a file of requests (one a line, '#' comments,
// or the first column of a CSV), in the order they came, as direct
// requests are answered: first in, first out.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "adif/adif.h"

namespace qsl::qsladif {

class CallList {
public:
    // The calls of the file at `path`, each once at its first place. A line
    // whose first column is no callsign (a CSV's heading) is told on `err`
    // and skipped. Throws Failure naming the file for one that cannot be
    // read, or holds no call.
    static CallList Read(const std::string& path, std::ostream& err);

    // The place of `call` (any case, blanks around it) in the file, from 0;
    // nothing when the file does not hold it.
    std::optional<std::size_t> PlaceOf(std::string_view call) const;

    // `records` in the file's order of their calls; each call's contacts in
    // the order they came in.
    void Arrange(std::vector<adif::Record>& records) const;

    // Names on `err` each call of the file that none of `records` holds.
    void TellCallsWithoutContact(const std::vector<adif::Record>& records, std::ostream& err) const;

private:
    std::string path_;
    std::vector<std::string> calls_;  // in capitals, in the file's order
    std::vector<int> lines_;          // the line of each
    std::unordered_map<std::string, std::size_t> places_;
};

}  // namespace qsl::qsladif
