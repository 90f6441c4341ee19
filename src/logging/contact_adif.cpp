/*
 * Turns a confirmed contact into an ADIF record and a record back into what a label shows.
 * ContactToRecord stores the contact's details twice: as standard ADIF fields where the typed text
 * can be read as such, and as typed under the kTyped names. RecordToContact prefers the typed
 * copies and falls back on the standard fields, so a record without those copies still gives a
 * label. Text goes from CP437 to UTF-8 on the way in and back on the way out. ContactIdentity
 * gives the text by which the station log matches printed records with pending ones.
 */
#include "logging/contact_adif.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "adif/text.h"

namespace qsl {

namespace {

void SetIfAny(adif::Record& record, std::string_view name, const std::string& value, std::string type = {}) {
    if (!value.empty()) record.Set(name, value, std::move(type));
}

// A frequency as a label shows it: in MHz to the kHz, "14.075123" as
// "14.075" and "7.1" as "7.100".
std::string LabelFrequency(std::string_view value) {
    const std::optional<std::string> number = adif::ParseFrequency(value);
    if (!number) return std::string(value);
    char text[32];
    // Rounds rather than cuts: "7.0746" gives "7.075".
    std::snprintf(text, sizeof text, "%.3f", std::strtod(number->c_str(), nullptr));
    return text;
}

}  // namespace

adif::Record ContactToRecord(const ContactRecord& contact, const StationProfile& profile, int currentYear) {
    using adif::Cp437ToUtf8;
    const bool thanks = contact.card == CardRequest::Thanks;
    adif::Record record;
    record.Set("CALL", Cp437ToUtf8(contact.callsign));
    // A date that cannot be read leaves QSO_DATE out, while the text itself is still kept under
    // kTypedDate below. Time, frequency and mode are treated the same way.
    if (const auto date = adif::ParseDate(contact.date, currentYear))
        record.Set("QSO_DATE", adif::AdifDate(*date), "D");
    if (const auto time = adif::ParseTime(contact.time)) record.Set("TIME_ON", *time, "T");
    if (const auto frequency = adif::ParseFrequency(contact.frequency)) {
        record.Set("FREQ", *frequency, "N");
        // The band is derived from the parsed number, not from the typed text, and is left out
        // when BandOf gives an empty one.
        SetIfAny(record, "BAND", adif::BandOf(std::strtod(frequency->c_str(), nullptr)));
    }
    if (const auto mode = adif::ParseMode(contact.mode)) {
        record.Set("MODE", mode->mode);
        SetIfAny(record, "SUBMODE", mode->submode);
    }
    record.Set("RST_SENT", Cp437ToUtf8(contact.report));
    if (thanks) record.Set("QSL_RCVD", "Y");
    // Stays Q until AppendPrinted sets Y, which is why ContactIdentity leaves this field out.
    record.Set("QSL_SENT", "Q");
    record.Set("STATION_CALLSIGN", Cp437ToUtf8(profile.ownCall));
    record.Set("MY_NAME", Cp437ToUtf8(profile.firstName));
    record.Set("MY_RIG", Cp437ToUtf8(profile.rigInfo));
    record.Set("MY_ANTENNA", Cp437ToUtf8(profile.antennaInfo));
    record.Set(kTypedCall, Cp437ToUtf8(contact.callsign));
    record.Set(kTypedDate, Cp437ToUtf8(contact.date));
    record.Set(kTypedTime, Cp437ToUtf8(contact.time));
    record.Set(kTypedFrequency, Cp437ToUtf8(contact.frequency));
    record.Set(kTypedMode, Cp437ToUtf8(contact.mode));
    record.Set(kTypedReport, Cp437ToUtf8(contact.report));
    record.Set(kTypedCard, thanks ? "T" : "P");
    return record;
}

// Works through the format from the left, replacing a code found there and copying any other
// character as it is. Codes match in capitals only. 5 March 2024 with "DD.ROMAN.YY" gives
// "05.III.24".
std::string FormatDate(const adif::Date& date, std::string_view format) {
    constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    constexpr std::array<std::string_view, 12> kRoman = {"I",   "II",   "III", "IV", "V",  "VI",
                                                         "VII", "VIII", "IX",  "X",  "XI", "XII"};
    auto twoDigits = [](int value) {
        return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    };
    // Used as an index into both month tables, so date.month must be 1 to 12.
    const std::size_t month = static_cast<std::size_t>(date.month - 1);
    std::string out;
    while (!format.empty()) {
        // Must be tried before YY, or the year 2024 would come out as "2424".
        if (format.starts_with("YYYY")) {
            out += twoDigits(date.year / 100) + twoDigits(date.year % 100);
            format.remove_prefix(4);
        } else if (format.starts_with("ROMAN")) {
            out += kRoman[month];
            format.remove_prefix(5);
        } else if (format.starts_with("MON")) {
            out += kMonths[month];
            format.remove_prefix(3);
        } else if (format.starts_with("YY")) {
            out += twoDigits(date.year % 100);
            format.remove_prefix(2);
        } else if (format.starts_with("MM")) {
            out += twoDigits(date.month);
            format.remove_prefix(2);
        } else if (format.starts_with("DD")) {
            out += twoDigits(date.day);
            format.remove_prefix(2);
        } else {
            out += format.front();
            format.remove_prefix(1);
        }
    }
    return out;
}

ContactRecord RecordToContact(const adif::Record& record, const StationProfile& profile, const LabelOptions& options) {
    using adif::ToCp437;
    // The typed text where the record keeps it, else `fallback`.
    auto typedOr = [&record](std::string_view typedName, const std::string& fallback) {
        // A typed field that is present wins whatever it holds; the fallback serves only records
        // without one.
        const std::string* typed = record.Find(typedName);
        return typed ? adif::TypedFromUtf8(*typed) : fallback;
    };
    ContactRecord contact;
    contact.callsign = typedOr(kTypedCall, ToCp437(record.Get("CALL")));

    std::string date;
    if (const auto adifDate = adif::ParseAdifDate(record.Get("QSO_DATE")))
        date = FormatDate(*adifDate, options.dateFormat);
    // Reformatting overrides the typed date only when QSO_DATE could be read, so an unreadable one
    // does not blank a date the operator typed.
    contact.date = options.reformatDate && !date.empty() ? date : typedOr(kTypedDate, date);

    std::string time = record.Get("TIME_ON");
    // The label shows hours and minutes: "183045" becomes "1830". A time that cannot be parsed is
    // passed on as it stands.
    if (const auto parsed = adif::ParseTime(time)) time = parsed->substr(0, 4);
    contact.time = typedOr(kTypedTime, ToCp437(time));

    const std::string* frequency = record.Find("FREQ");
    contact.frequency = typedOr(kTypedFrequency, frequency ? ToCp437(LabelFrequency(*frequency)) : std::string());

    // The submode is the more exact name: MODE SSB with SUBMODE USB shows as USB.
    const std::string submode = record.Get("SUBMODE");
    contact.mode = typedOr(kTypedMode, ToCp437(submode.empty() ? record.Get("MODE") : submode));
    contact.report = typedOr(kTypedReport, ToCp437(record.Get("RST_SENT")));

    const std::string* card = record.Find(kTypedCard);
    // The kTypedCard field decides alone when it is there; QSL_RCVD counts only without it.
    const bool thanks = card ? *card == "T" : record.Get("QSL_RCVD") == "Y" || record.Get("QSL_RCVD") == "y";
    contact.card = thanks ? CardRequest::Thanks : CardRequest::Please;
    contact.closingText = ClosingPhrase(profile, contact.card);
    return contact;
}

// Starts from the current profile and overlays what the record holds, so a missing or empty field
// keeps the profile's value.
StationProfile StationOfRecord(const adif::Record& record, const StationProfile& profile) {
    StationProfile station = profile;
    auto own = [&record](std::string_view name, std::string& value) {
        const std::string* held = record.Find(name);
        if (held != nullptr && !held->empty()) value = adif::ToCp437(*held);
    };
    own("MY_NAME", station.firstName);
    own("STATION_CALLSIGN", station.ownCall);
    own("MY_RIG", station.rigInfo);
    own("MY_ANTENNA", station.antennaInfo);
    return station;
}

// Works on a copy, so the caller's record keeps both fields. Everything else counts: a contact
// that differs in its report alone is a different one.
std::string ContactIdentity(const adif::Record& record) {
    adif::Record same = record;
    same.Erase("QSL_SENT");
    same.Erase("QSLSDATE");
    return adif::FormatRecord(same);
}

}  // namespace qsl
