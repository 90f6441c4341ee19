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

// Fields the journal keeps in the records of PENDING.ADI. Every contact
// confirmed in qslprint gets an id of its own; a record in a print job that
// is not over carries the job's tag, "run:..." for a label run of a live
// program on a direct device, or the printer's tag ("cups:labels:17") for a
// job the printer may still be printing. A record that stands in
// PENDING.ADI only for its job (one from another log) carries JOB_ONLY and
// leaves again when the job ends without printing. A record of a printer's
// job keeps beside its tag the labels of the sheet that the job took, as
// the run wrote them, for their return when the job prints nothing.
inline constexpr std::string_view kContactIdField = "APP_QSLPRINT_ID";
inline constexpr std::string_view kJobField = "APP_QSLPRINT_JOB";
inline constexpr std::string_view kJobOnlyField = "APP_QSLPRINT_JOB_ONLY";
inline constexpr std::string_view kJobLabelsField = "APP_QSLPRINT_JOB_LABELS";
// A record of a printer's job whose fate cannot be known (the printer's
// side no longer knows the job it made): it keeps the job's tag and labels,
// is neither printed again nor counted printed, and waits for the operator
// to settle it (qsladif --settle).
inline constexpr std::string_view kJobUnknownField = "APP_QSLPRINT_JOB_UNKNOWN";
// The route a card went by (B bureau, D direct, M manager), as a run
// records it with each contact it adds to PRINTED.ADI.
inline constexpr std::string_view kSentViaField = "QSL_SENT_VIA";

// The record of a confirmed contact. CALL, RST_SENT, STATION_CALLSIGN,
// MY_NAME, MY_RIG and MY_ANTENNA always, in ASCII (see Cp437ToAscii), with
// the profile's values as typed beside them where they are not; QSO_DATE,
// TIME_ON, FREQ with BAND, MODE with SUBMODE where the typed text reads as
// one; QSL_RCVD Y for a "thanks" label; QSL_SENT Q (queued). `currentYear`
// places a two-digit year.
adif::Record ContactToRecord(const ContactRecord& contact, const StationProfile& profile, int currentYear);

// What tells one contact from another, whatever log its record comes from.
// The contact's own id (APP_QSLPRINT_ID) decides first: two records of one
// id are one contact. Else two records that both have a date and a time are
// one contact when the call (in any case), the band and the mode are alike,
// and the own call (STATION_CALLSIGN) and the submode where both have one,
// and the times lie within a minute of each other, whatever their ids. A
// record without a date or a time is one contact only with a record whose
// fields are all alike (but for the journal's own), and only when not both
// have ids of their own. Beyond the own call and the submode, a part that a
// record lacks matches only its lack.
struct ContactKey {
    std::uint64_t what = 0;     // a hash of the call, band and mode
    bool timed = false;         // the record has a date and a time
    std::int64_t when = 0;      // seconds since 1970 of the date and time, when timed
    std::uint32_t station = 0;  // a hash of the own call; 0: none
    std::uint32_t submode = 0;  // a hash of the submode; 0: none
    std::uint64_t id = 0;       // a hash of the contact id; 0: none
    std::uint64_t fields = 0;   // a hash of every field but the journal's own
    friend auto operator<=>(const ContactKey&, const ContactKey&) = default;
};
// How far apart the times of one contact may lie, in seconds.
inline constexpr std::int64_t kSameMinute = 60;
ContactKey KeyOf(const adif::Record& record);
ContactKey KeyOf(const adif::RecordView& record);
bool SameContact(const ContactKey& a, const ContactKey& b);
// The own calls and submodes of two keys allow one contact: alike, or one
// of them lacking.
bool PartsAgree(std::uint32_t a, std::uint32_t b);

// Contacts found again by SameContact, each in about constant time; each
// key is held against the keys added themselves, never through a chain of
// them.
class ContactKeys {
public:
    void Add(const ContactKey& key, std::size_t index);
    // The index added with the first key of the same contact as `key`.
    std::optional<std::size_t> Find(const ContactKey& key) const;

private:
    std::unordered_map<std::uint64_t, std::size_t> byId_;
    std::unordered_map<std::uint64_t, std::vector<std::pair<ContactKey, std::size_t>>> timed_;    // by `what`
    std::unordered_map<std::uint64_t, std::vector<std::pair<ContactKey, std::size_t>>> untimed_;  // by `fields`
};

}  // namespace qsl
