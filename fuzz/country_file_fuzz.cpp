// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the reader of AD1C's country file: the bytes up
// to the first NUL as a cty.dat, those after it as a cty.csv. A read either
// gives entities within their bounds, whose every lookup lands on one of
// them with zones, continent and place within bounds, or fails with one
// message that names the file and a line of its input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "countries/card_route.h"
#include "countries/country_file.h"
#include "files/failure.h"
#include "fuzz_check.h"

using qsl::countries::CallCountry;
using qsl::countries::CountryFile;
using qsl::fuzz::Require;

namespace {

std::size_t LinesOf(std::string_view text) {
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    return lines;
}

void RequireNamesALine(const std::string& message, std::string_view file, std::size_t lines) {
    Require(message.rfind(file, 0) == 0 && message.size() > file.size() && message[file.size()] == ':',
            "the message names the file");
    const std::size_t colon = message.find(": ", file.size() + 1);
    Require(colon != std::string::npos && colon > file.size() + 1, "and a line");
    const std::string line = message.substr(file.size() + 1, colon - file.size() - 1);
    Require(line.find_first_not_of("0123456789") == std::string::npos, "the line is a number");
    Require(std::stoul(line) >= 1 && std::stoul(line) <= lines, "of a line of the file");
}

void RequireWithinBounds(const CountryFile& file, std::string_view call) {
    const std::optional<CallCountry> country = file.Find(call);
    Require(file.EntityOf(call) == (country ? country->entity : nullptr), "EntityOf answers as Find");
    if (!country) return;
    const auto& entities = file.entities();
    Require(country->entity >= entities.data() && country->entity < entities.data() + entities.size(),
            "the entity is one of the file's");
    Require(country->cqZone >= 1 && country->cqZone <= 40 && country->ituZone >= 1 && country->ituZone <= 90,
            "the zones within bounds");
    Require(country->continent.size() == 2, "a continent");
    Require(
        std::abs(country->latitude) <= 90 && std::abs(country->longitude) <= 180 && std::abs(country->utcOffset) <= 15,
        "the place within bounds");
    const qsl::countries::CardRoute route = qsl::countries::RouteOf({call, call, "248"}, &file);
    Require(route.country == nullptr || !route.country->prefix.empty(), "a route's country has a prefix");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view dat = input.substr(0, nul);
    const std::string_view csv = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    try {
        CountryFile file = CountryFile::Parse(dat, "cty.dat");
        Require(!file.entities().empty(), "a file read holds an entity");
        for (const auto& entity : file.entities())
            Require(!entity.name.empty() && !entity.prefix.empty() && entity.continent.size() == 2,
                    "each entity has a name, a prefix and a continent");
        if (!csv.empty()) {
            try {
                file.TakeEntityNumbers(csv, "cty.csv");
            } catch (const qsl::Failure& failure) {
                RequireNamesALine(failure.what(), "cty.csv", LinesOf(csv));
            }
        }
        for (const std::string_view call : {"K1ABC", "DL/K1ABC/P", "K1ABC/MM", "VK9XX", "A", "1", "/", ""})
            RequireWithinBounds(file, call);
        // Pieces of the input itself, where its prefixes and calls stand.
        for (std::size_t at = 0; at < dat.size() && at < 4096; at += 7) RequireWithinBounds(file, dat.substr(at, 9));
    } catch (const qsl::Failure& failure) {
        RequireNamesALine(failure.what(), "cty.dat", LinesOf(dat));
    }
    return 0;
}
