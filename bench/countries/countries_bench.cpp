// SPDX-License-Identifier: GPL-3.0-or-later
// bench_countries: the country file and the bureau's order, in process:
//   1. the read of a country file (cty.dat and cty.csv as a run finds them),
//      median and worst of 21 reads;
//   2. lookups of calls made from the file's own prefixes, in every form a
//      log holds (plain, portable, with a manager);
//   3. 1,000,000 records as a log gives them, put in the bureau's order by
//      qsladif's own sort (the route of each, then country prefix, route
//      call, call, date, time) beside the same records by call, date and
//      time; median of 5 each.
//
//   build/bench/countries/bench_countries [DIRECTORY] [RECORDS]
//     (default /usr/share/hamradio-files, 1000000)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "countries/country_search.h"
#include "files/failure.h"
#include "qsladif/sort_order.h"

namespace {

using Clock = std::chrono::steady_clock;
using qsl::countries::CountryFile;
using qsl::qsladif::SortOrder;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Contact {
    std::string call, qslVia, date, time;
};

// Calls of the file's prefixes with a digit and a suffix, every eighth one
// portable, every tenth with a manager.
std::vector<Contact> MakeContacts(const CountryFile& file, std::size_t count) {
    std::vector<std::string> prefixes;
    for (const qsl::countries::Entity& entity : file.entities())
        if (entity.prefix.find('/') == std::string::npos) prefixes.push_back(entity.prefix);
    std::mt19937 random(28);
    std::vector<Contact> contacts(count);
    for (std::size_t i = 0; i < count; ++i) {
        Contact& contact = contacts[i];
        const std::string& prefix = prefixes[random() % prefixes.size()];
        contact.call = prefix + std::to_string(random() % 10) + static_cast<char>('A' + random() % 26) +
                       static_cast<char>('A' + random() % 26) + static_cast<char>('A' + random() % 26);
        if (i % 8 == 3) contact.call = prefixes[random() % prefixes.size()] + "/" + contact.call;
        if (i % 8 == 5) contact.call += "/P";
        if (i % 10 == 7) contact.qslVia = "via " + prefixes[random() % prefixes.size()] + "1ABC";
        char date[16], time[8];
        std::snprintf(date, sizeof date, "2025%02d%02d", static_cast<int>(1 + random() % 12),
                      static_cast<int>(1 + random() % 28));
        std::snprintf(time, sizeof time, "%04d", static_cast<int>(random() % 2400));
        contact.date = date;
        contact.time = time;
    }
    return contacts;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string directory = argc > 1 ? argv[1] : std::string(qsl::countries::kSystemCountryDirectory);
    const std::size_t records = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
    try {
        std::vector<double> reads;
        std::optional<qsl::countries::StationCountries> loaded;
        for (int run = 0; run < 21; ++run) {
            const Clock::time_point start = Clock::now();
            loaded = qsl::countries::LoadCountries({directory});
            reads.push_back(MillisecondsSince(start));
            if (!loaded) {
                std::fprintf(stderr, "bench_countries: no cty.dat in %s (apt-get install hamradio-files)\n",
                             directory.c_str());
                return 1;
            }
        }
        const CountryFile& file = loaded->countries;
        std::printf("country file %s (%s, %zu entities, numbers from %s)\n", loaded->path.c_str(), loaded->date.c_str(),
                    file.entities().size(), loaded->numbersPath.empty() ? "nowhere" : loaded->numbersPath.c_str());
        std::printf("  read: median %.2f ms, worst %.2f ms (aim: under 20 ms)\n", Median(reads),
                    *std::max_element(reads.begin(), reads.end()));

        const std::vector<Contact> contacts = MakeContacts(file, records);
        const Clock::time_point lookups = Clock::now();
        std::size_t found = 0;
        for (const Contact& contact : contacts) found += file.EntityOf(contact.call) != nullptr;
        const double lookupMs = MillisecondsSince(lookups);
        std::printf("  %zu lookups: %.1f ms, %.0f ns each, %zu with a country\n", contacts.size(), lookupMs,
                    lookupMs * 1e6 / static_cast<double>(contacts.size()), found);

        // The records as a log gives them, each run sorting a copy of them.
        std::vector<qsl::adif::Record> logged;
        logged.reserve(contacts.size());
        for (const Contact& contact : contacts) {
            qsl::adif::Record& record = logged.emplace_back();
            record.Set("CALL", contact.call);
            record.Set("QSO_DATE", contact.date);
            record.Set("TIME_ON", contact.time);
            record.Set("BAND", "20m");
            record.Set("MODE", "SSB");
            if (!contact.qslVia.empty()) record.Set("QSL_VIA", contact.qslVia);
        }
        const auto timeSort = [&logged, &file](SortOrder order) {
            std::vector<qsl::adif::Record> records = logged;
            const Clock::time_point start = Clock::now();
            qsl::qsladif::SortRecords(records, order, &file);
            return MillisecondsSince(start);
        };
        std::vector<double> byCall, byBureau;
        for (int run = 0; run < 5; ++run) {
            byCall.push_back(timeSort(SortOrder::Call));
            byBureau.push_back(timeSort(SortOrder::Bureau));
        }
        const double call = Median(byCall), bureau = Median(byBureau);
        std::printf(
            "  %zu records by --sort call: median %.1f ms; by --sort bureau (routes and sort): median %.1f ms, "
            "%.2f x (aim: at most 1.5 x)\n",
            contacts.size(), call, bureau, bureau / call);
    } catch (const qsl::Failure& failure) {
        std::fprintf(stderr, "bench_countries: %s\n", failure.what());
        return 1;
    }
    return 0;
}
