// SPDX-License-Identifier: GPL-3.0-or-later
#include "countries/callsign.h"

#include <array>
#include <cstddef>

#include "text/ascii.h"

namespace qsl::countries {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// A home call: letters and digits, a letter before its last digit, and
// letters only after it (K1ABC, 2E0XYZ, GB100ZET).
bool IsHomeCall(std::string_view part) {
    const std::size_t lastDigit = part.find_last_of("0123456789");
    if (lastDigit == std::string_view::npos || lastDigit + 1 == part.size()) return false;
    bool letterBefore = false;
    for (std::size_t at = 0; at < lastDigit; ++at) {
        if (!IsDigit(part[at]) && !IsLetter(part[at])) return false;
        letterBefore = letterBefore || IsLetter(part[at]);
    }
    for (std::size_t at = lastDigit + 1; at < part.size(); ++at)
        if (!IsLetter(part[at])) return false;
    return letterBefore;
}

bool IsAlphanumeric(std::string_view part) {
    for (const char c : part)
        if (!IsDigit(c) && !IsLetter(c)) return false;
    return !part.empty();
}

// Strokes after a call that leave its country as it is.
bool KeepsTheCountry(std::string_view part) {
    constexpr std::array<std::string_view, 6> kSame = {"P", "M", "A", "QRP", "QRPP", "LH"};
    for (const std::string_view same : kSame)
        if (part == same) return true;
    return part.size() == 1 && IsDigit(part[0]);
}

// Strokes after a call that take it off every country: at sea, in the air.
bool LeavesEveryCountry(std::string_view part) { return part == "MM" || part == "AM"; }

}  // namespace

std::string NormalCall(std::string_view text) { return AsciiUpper(TrimBlanks(text)); }

bool IsCallsign(std::string_view text) {
    if (text.size() < 3 || text.size() > 20) return false;
    std::string_view longest;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        if (!IsAlphanumeric(part)) return false;
        if (part.size() > longest.size()) longest = part;
        start = end + 1;
    }
    return IsHomeCall(longest);
}

CallLocation LocationOf(std::string_view call) {
    // At most a few parts count; a call of more strokes than that is no call.
    constexpr std::size_t kMostParts = 4;
    std::array<std::string_view, kMostParts> parts;
    std::size_t count = 0;
    for (std::size_t start = 0; start <= call.size();) {
        std::size_t end = call.find('/', start);
        if (end == std::string_view::npos) end = call.size();
        const std::string_view part = call.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        if (count > 0 && LeavesEveryCountry(part)) return {};
        if (count > 0 && KeepsTheCountry(part)) continue;
        if (count == kMostParts) return {};
        parts[count++] = part;
    }
    if (count == 0) return {};
    if (count == 1) return {CallLocation::Kind::Home, parts[0]};
    std::string_view place = parts[0];
    for (std::size_t i = 1; i < count; ++i)
        if (parts[i].size() < place.size()) place = parts[i];
    return {CallLocation::Kind::Abroad, place};
}

}  // namespace qsl::countries
