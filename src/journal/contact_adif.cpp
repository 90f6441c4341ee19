// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/contact_adif.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "adif/code_page.h"
#include "journal/fnv_hash.h"

namespace qsl {

namespace {

// Turns a keyed contact into an ADIF record, and boils a record down to a key of hashes by which
// the same contact is found again. Owned records and views go through one template, so their keys
// can be compared. SameContact judges two keys. ContactKeys sorts keys into buckets by a hash that
// SameContact wants equal, and lets it decide within the bucket.
void SetIfAny(adif::Record& record, std::string_view name, const std::string& value, std::string type = {}) {
    if (!value.empty()) record.Set(name, value, std::move(type));
}

}  // namespace

adif::Record ContactToRecord(const ContactRecord& contact, const StationProfile& profile, int currentYear) {
    using adif::Cp437ToAscii;
    using adif::Cp437ToUtf8;
    const bool thanks = contact.card == CardRequest::Thanks;
    adif::Record record;
    record.Set("CALL", Cp437ToAscii(contact.callsign));
    // A text that does not read as a date leaves the field out; the text as typed still goes in
    // below.
    if (const auto date = adif::ParseDate(contact.date, currentYear))
        record.Set("QSO_DATE", adif::AdifDate(*date), "D");
    if (const auto time = adif::ParseTime(contact.time)) record.Set("TIME_ON", *time, "T");
    if (const auto frequency = adif::ParseFrequency(contact.frequency)) {
        record.Set("FREQ", *frequency, "N");
        SetIfAny(record, "BAND", adif::FrequencyBand(*frequency));
    }
    if (const auto mode = adif::ParseMode(contact.mode)) {
        record.Set("MODE", mode->mode);
        SetIfAny(record, "SUBMODE", mode->submode);
    }
    record.Set("RST_SENT", Cp437ToAscii(contact.report));
    if (thanks) record.Set("QSL_RCVD", "Y");
    record.Set("QSL_SENT", "Q");
    record.Set("STATION_CALLSIGN", Cp437ToAscii(profile.ownCall));
    record.Set("MY_NAME", Cp437ToAscii(profile.firstName));
    record.Set("MY_RIG", Cp437ToAscii(profile.rigInfo));
    record.Set("MY_ANTENNA", Cp437ToAscii(profile.antennaInfo));
    record.Set(kTypedCall, Cp437ToUtf8(contact.callsign));
    record.Set(kTypedDate, Cp437ToUtf8(contact.date));
    record.Set(kTypedTime, Cp437ToUtf8(contact.time));
    record.Set(kTypedFrequency, Cp437ToUtf8(contact.frequency));
    record.Set(kTypedMode, Cp437ToUtf8(contact.mode));
    record.Set(kTypedReport, Cp437ToUtf8(contact.report));
    record.Set(kTypedCard, thanks ? "T" : "P");
    for (const auto& [name, value] :
         {std::pair{kTypedMyName, &profile.firstName}, std::pair{kTypedMyCall, &profile.ownCall},
          std::pair{kTypedMyRig, &profile.rigInfo}, std::pair{kTypedMyAntenna, &profile.antennaInfo}}) {
        if (Cp437ToAscii(*value) != *value) record.Set(name, Cp437ToUtf8(*value));
    }
    return record;
}

namespace {

// The hash going on over `text` and a byte 0xFF that ends it, so that
// "AB" + "C" is not "A" + "BC".
std::uint64_t Mix(std::uint64_t hash, std::string_view text) { return Fnv("\xFF", Fnv(text, hash)); }

// The text without blanks, its ASCII letters in one case.
std::string Folded(std::string_view text, bool upper) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // "dl1 abc" and "DL1ABC" fold to one text. Bytes outside ASCII pass unchanged.
        if (c == ' ' || c == '\t') continue;
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c;
    }
    return out;
}

// Days since 1 January 1970 of a date in the Gregorian calendar.
std::int64_t DayNumber(const adif::Date& date) {
    // The year is counted from March, so that a leap day is its last day: January and February
    // belong to the year before.
    const int year = date.year - (date.month <= 2 ? 1 : 0);
    // Division cuts towards zero; taking 399 off first makes negative years round down, so
    // yearOfEra stays within 0 to 399.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // Five months from March have 153 days, and the rounding spreads them: March starts at day 0,
    // April at 31, May at 61.
    const int dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days. For 1 January 1970 the year is 1969, the era 4 and dayOfEra
    // 135080: 584388 + 135080 - 719468 = 0.
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

// TIME_ON as seconds of the day: HHMM or HHMMSS.
std::optional<int> SecondOfDay(std::string_view value) {
    if (value.size() != 4 && value.size() != 6) return std::nullopt;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Needs the checks above: the length keeps the index inside the text, the digits keep the sum
    // within 0 to 99.
    const auto two = [&](std::size_t at) { return (value[at] - '0') * 10 + (value[at + 1] - '0'); };
    const int hour = two(0), minute = two(2), second = value.size() == 6 ? two(4) : 0;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return hour * 3600 + minute * 60 + second;
}

// The fields the journal itself sets or changes in a record: no part of
// the contact.
bool JournalsOwn(std::string_view name) {
    return name == kContactIdField || name == kJobField || name == kJobOnlyField || name == kJobLabelsField ||
           name == kSentViaField || name == "QSL_SENT" || name == "QSLSDATE";
}

// The key of a record that keeps its fields, or of one that views them.
template <typename AnyRecord>
ContactKey KeyOfAny(const AnyRecord& record) {
    const std::string band = Folded(adif::RecordBand(record.Value("BAND"), record.Value("FREQ")), false);
    // MODE as ADIF has it now, and the submode it implies (FT4 is MFSK with
    // the submode FT4), else SUBMODE.
    const std::string_view modeValue = record.Value("MODE");
    const auto mode = adif::ParseMode(modeValue);
    // The submode that MODE implies wins over SUBMODE, so a record that has FT4 as its mode and
    // one with MFSK and FT4 get the same key.
    const std::string submode = mode && !mode->submode.empty() ? mode->submode : Folded(record.Value("SUBMODE"), true);
    const std::optional<adif::Date> date = adif::ParseAdifDate(record.Value("QSO_DATE"));
    const std::optional<int> second = SecondOfDay(record.Value("TIME_ON"));

    ContactKey key;
    std::uint64_t hash = kFnvStart;
    hash = Mix(hash, Folded(record.Value("CALL"), true));
    hash = Mix(hash, band);
    hash = Mix(hash, mode ? mode->mode : Folded(modeValue, true));
    // The own call and the submode stay out of this hash: a record that lacks one may still match,
    // which a joint hash could not show.
    key.what = hash;
    // A part's hash: 0 for none.
    const auto part = [](const std::string& text) {
        // The lowest bit is set so that no text hashes to 0, which stands for a missing part.
        return text.empty() ? 0u : static_cast<std::uint32_t>(Mix(kFnvStart, text) >> 32) | 1u;
    };
    key.station = part(Folded(record.Value("STATION_CALLSIGN"), true));
    key.submode = part(submode);
    key.timed = date && second;
    // Seconds run on over midnight, so 23:59:30 and 00:00:10 of the next day lie 40 apart.
    key.when = key.timed ? DayNumber(*date) * 86400 + *second : 0;
    if (const std::optional<std::string_view> id = record.Find(kContactIdField); id && !id->empty())
        key.id = Mix(kFnvStart, *id) | 1;
    // The fields in any order: the sum of a hash of each.
    for (const adif::FieldView field : record.fields()) {
        if (field.value.empty() || JournalsOwn(field.name)) continue;
        // The sum wraps round harmlessly and does not depend on the order. Unlike an exclusive or,
        // it does not let two equal fields cancel out. Values go in unfolded: here a difference in
        // case counts.
        key.fields += Mix(Mix(kFnvStart, field.name), field.value);
    }
    return key;
}

}  // namespace

ContactKey KeyOf(const adif::Record& record) { return KeyOfAny(record); }
ContactKey KeyOf(const adif::RecordView& record) { return KeyOfAny(record); }

// Agreement does not carry over: 5 agrees with 0 and 0 with 7, but 5 not with 7. Keys therefore
// cannot be grouped by these parts.
bool PartsAgree(std::uint32_t a, std::uint32_t b) { return a == 0 || b == 0 || a == b; }

bool SameContact(const ContactKey& a, const ContactKey& b) {
    if (a.id != 0 && a.id == b.id) return true;
    if (a.timed && b.timed) {
        const std::int64_t apart = a.when > b.when ? a.when - b.when : b.when - a.when;
        return a.what == b.what && apart <= kSameMinute && PartsAgree(a.station, b.station) &&
               PartsAgree(a.submode, b.submode);
    }
    // At least one key is untimed here. A timed and an untimed key match by id alone.
    if (a.timed || b.timed || (a.id != 0 && b.id != 0)) return false;
    return a.fields == b.fields;
}

void ContactKeys::Add(const ContactKey& key, std::size_t index) {
    // A second key with the same id leaves the first index in place.
    if (key.id != 0) byId_.emplace(key.id, index);
    if (key.timed) {
        timed_[key.what].emplace_back(key, index);
    } else {
        untimed_[key.fields].emplace_back(key, index);
    }
}

std::optional<std::size_t> ContactKeys::Find(const ContactKey& key) const {
    if (key.id != 0) {
        // Asked before the buckets, since a record of the same id may have another call or time
        // and so lie in another bucket.
        if (const auto same = byId_.find(key.id); same != byId_.end()) return same->second;
    }
    const auto& keys = key.timed ? timed_ : untimed_;
    const auto alike = keys.find(key.timed ? key.what : key.fields);
    if (alike == keys.end()) return std::nullopt;
    for (const auto& [other, index] : alike->second) {
        // Sharing a bucket is not enough: contacts with one call, band and mode on different days
        // share it too. The earliest key added that matches wins.
        if (SameContact(other, key)) return index;
    }
    return std::nullopt;
}

}  // namespace qsl
