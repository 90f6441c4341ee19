// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A keyed contact as an ADIF record, and what tells one contact from
// another. The texts as typed travel in APP_QSLPRINT_ fields, so that a
// label printed from the record is the label qslprint printed.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "adif/adif.h"
#include "adif/qso_fields.h"
#include "station/contact_batch.h"
#include "station/station_profile.h"

namespace qsl {

// The application fields that hold the texts exactly as typed (as UTF-8).
inline constexpr std::string_view kTypedCall = "APP_QSLPRINT_CALL";
inline constexpr std::string_view kTypedDate = "APP_QSLPRINT_DATE";
inline constexpr std::string_view kTypedTime = "APP_QSLPRINT_TIME";
inline constexpr std::string_view kTypedFrequency = "APP_QSLPRINT_FREQ";
inline constexpr std::string_view kTypedMode = "APP_QSLPRINT_MODE";
inline constexpr std::string_view kTypedReport = "APP_QSLPRINT_REPORT";
inline constexpr std::string_view kTypedCard = "APP_QSLPRINT_CARD";  // "P" or "T"
// The station's values from the profile, as typed there, where their
// standard fields (which hold ASCII only) could not hold them as they are.
inline constexpr std::string_view kTypedMyName = "APP_QSLPRINT_MY_NAME";
inline constexpr std::string_view kTypedMyCall = "APP_QSLPRINT_MY_CALL";
inline constexpr std::string_view kTypedMyRig = "APP_QSLPRINT_MY_RIG";
inline constexpr std::string_view kTypedMyAntenna = "APP_QSLPRINT_MY_ANTENNA";

// The record of a confirmed contact. CALL, RST_SENT, STATION_CALLSIGN,
// MY_NAME, MY_RIG and MY_ANTENNA always, in ASCII (see Cp437ToAscii), with
// the profile's values as typed beside them where they are not; QSO_DATE,
// TIME_ON, FREQ with BAND, MODE with SUBMODE where the typed text reads as
// one; QSL_RCVD Y for a "thanks" label; QSL_SENT Q (queued). `currentYear`
// places a two-digit year.
adif::Record ContactToRecord(const ContactRecord& contact, const StationProfile& profile, int currentYear);

// What tells one contact from another, whatever log its record comes from:
// the call, the date, the band and the mode alike, and the times within a
// minute of each other. A part a record lacks matches only its lack.
struct ContactKey {
    std::uint64_t what = 0;  // a hash of the call, band and mode, and of which of date and time there are
    bool timed = false;      // the record has a time
    std::int64_t when = 0;   // seconds: the day (if any) times 86400, plus the time of day (if any)
    friend auto operator<=>(const ContactKey&, const ContactKey&) = default;
};
ContactKey KeyOf(const adif::Record& record);
ContactKey KeyOf(const adif::RecordView& record);
bool SameContact(const ContactKey& a, const ContactKey& b);

// Contacts found again by SameContact, each in about constant time.
class ContactKeys {
public:
    void Add(const ContactKey& key, std::size_t index);
    // The index added with the first key of the same contact as `key`.
    std::optional<std::size_t> Find(const ContactKey& key) const;

private:
    std::unordered_map<std::uint64_t, std::vector<std::pair<ContactKey, std::size_t>>> byWhat_;
};

}  // namespace qsl
