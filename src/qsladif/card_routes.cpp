// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/card_routes.h"

#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "files/failure.h"

namespace qsl::qsladif {

// Loads the station's country files for the rest of the program and works out the route of a
// record's card with them. Every load goes through ReadStationCountries, which gives nothing when
// there is no file; NeedStationCountries turns that into a Failure, and ShownCountries picks
// between the two by the sort order.
std::optional<countries::StationCountries> ReadStationCountries(const Options& options) {
    return countries::LoadCountries(countries::CountryDirectories(options.station));
}

countries::StationCountries NeedStationCountries(const Options& options, std::string_view why) {
    std::optional<countries::StationCountries> loaded = ReadStationCountries(options);
    if (loaded) return std::move(*loaded);
    std::string places;
    const std::vector<std::string> directories = countries::CountryDirectories(options.station);
    // Joins the directories as "a, b or c"; the first goes without a separator, even when it is
    // also the last.
    for (std::size_t at = 0; at < directories.size(); ++at)
        places += (at == 0 ? "" : at + 1 == directories.size() ? " or " : ", ") + directories[at];
    throw Failure(std::string(why) + " needs a country file: no " + std::string(countries::kCountryFileName) + " in " +
                  places + " (Debian's hamradio-files holds one)");
}

std::optional<countries::StationCountries> ShownCountries(const Options& options, std::ostream& err) {
    // Stands before the try, so that here a missing or unreadable file ends in a Failure and not
    // in the warning below.
    if (options.sort == SortOrder::Bureau) return NeedStationCountries(options, "--sort bureau");
    try {
        return ReadStationCountries(options);
    } catch (const Failure& failure) {
        err << "qsladif: warning: " << failure.what() << " (no country shown)\n";
        return std::nullopt;
    }
}

int ShowCountryFile(const Options& options, std::ostream& out, std::ostream& err) {
    const countries::StationCountries loaded = NeedStationCountries(options, "--cty");
    out << loaded.path << ": " << loaded.date << ", " << loaded.countries.entities().size() << " entities";
    if (loaded.numbersPath.empty()) out << ", no ADIF entity numbers (no " << countries::kEntityNumbersFileName << ")";
    else out << ", ADIF entity numbers from " << loaded.numbersPath;
    out << "\n";
    return EndStandardOutput(out, err, "qsladif");
}

std::string ShownCall(std::string call) {
    // The cast matters where char is signed: bytes from 0x80 on would be negative there, count as
    // below 0x20 and turn UTF-8 letters into question marks.
    for (char& c : call)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return call;
}

countries::CardRoute RouteOfRecord(const adif::Record& record, const countries::CountryFile* countries) {
    return countries::RouteOf({record.Value("CALL"), record.Value("QSL_VIA"), record.Value("DXCC")}, countries);
}

}  // namespace qsl::qsladif
