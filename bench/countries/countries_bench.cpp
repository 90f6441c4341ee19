// SPDX-License-Identifier: GPL-3.0-or-later
// bench_countries: the country file and the bureau's order, in process:
//   1. the read of a country file (cty.dat and cty.csv as a run finds them),
//      median and worst of 21 reads;
//   2. lookups of calls made from the file's own prefixes, in every form a
//      log holds (plain, portable, with a manager);
//   3. 1,000,000 contacts put in the bureau's order (the route of each,
//      then country prefix, route call, call, date, time) beside the same
//      contacts by call, date and time; median of 5 each.
//
//   build/bench/countries/bench_countries [DIRECTORY] [RECORDS]
//     (default /usr/share/hamradio-files, 1000000)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "countries/card_route.h"
#include "countries/country_search.h"
#include "files/failure.h"

namespace {

using Clock = std::chrono::steady_clock;
using qsl::countries::CardRoute;
using qsl::countries::CountryFile;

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

        std::vector<double> byCall, byBureau;
        for (int run = 0; run < 5; ++run) {
            std::vector<std::size_t> order(contacts.size());
            std::iota(order.begin(), order.end(), 0);
            Clock::time_point start = Clock::now();
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                const Contact &x = contacts[a], &y = contacts[b];
                return std::tie(x.call, x.date, x.time) < std::tie(y.call, y.date, y.time);
            });
            byCall.push_back(MillisecondsSince(start));

            std::iota(order.begin(), order.end(), 0);
            start = Clock::now();
            std::vector<CardRoute> routes;
            routes.reserve(contacts.size());
            for (const Contact& contact : contacts)
                routes.push_back(RouteOf({contact.call, contact.qslVia, ""}, &file));
            const double routeMs = MillisecondsSince(start);
            if (run == 0) std::printf("  routes of %zu contacts: %.1f ms\n", contacts.size(), routeMs);
            std::vector<std::uint32_t> bundle(contacts.size());
            for (std::size_t i = 0; i < contacts.size(); ++i) bundle[i] = file.BundleOrder(routes[i].country);
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                if (bundle[a] != bundle[b]) return bundle[a] < bundle[b];
                const CardRoute &ra = routes[a], &rb = routes[b];
                const Contact &x = contacts[a], &y = contacts[b];
                return std::tie(ra.call, x.call, x.date, x.time) < std::tie(rb.call, y.call, y.date, y.time);
            });
            byBureau.push_back(MillisecondsSince(start));
        }
        const double call = Median(byCall), bureau = Median(byBureau);
        std::printf(
            "  %zu contacts by call: median %.1f ms; in the bureau's order (routes and sort): median %.1f ms, "
            "%.2f x (aim: at most 1.5 x)\n",
            contacts.size(), call, bureau, bureau / call);
    } catch (const qsl::Failure& failure) {
        std::fprintf(stderr, "bench_countries: %s\n", failure.what());
        return 1;
    }
    return 0;
}
