// SPDX-License-Identifier: GPL-3.0-or-later
#include "label_run/compose.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <utility>

#include "adif/code_page.h"
#include "journal/contact_adif.h"
#include "sheets/page_run.h"
#include "text/ascii.h"
#include "text/cp437.h"
#include "text/typed_bytes.h"
#include "text/utf8.h"

namespace qsl {

namespace {

// The characters of a value: UTF-8 when it is well-formed UTF-8, else ISO
// 8859-1, as log programs write one or the other.
std::u32string CharactersOf(std::string_view value) {
    if (std::optional<std::u32string> characters = utf8::DecodeWhole(value)) return std::move(*characters);
    std::u32string characters;
    for (const char byte : value) characters.push_back(static_cast<std::uint8_t>(byte));
    return characters;
}

// As much of a value as a label can show: no line of it lays out more than
// sheets::kLongestLabelLine characters, so that a field of any length costs
// the run no more than that. Cut at a character's start, so that UTF-8 stays
// UTF-8.
std::string_view Showable(std::string_view value) {
    constexpr std::size_t kMostBytes = 4 * sheets::kLongestLabelLine;  // UTF-8 takes up to four a character
    if (value.size() <= kMostBytes) return value;
    return utf8::Prefix(value.substr(0, kMostBytes), sheets::kLongestLabelLine);
}

template <typename Show>
std::string Shown(std::string_view value, Show show) {
    value = Showable(value);
    std::string out;
    out.reserve(value.size());
    for (const char32_t character : CharactersOf(value)) utf8::Append(out, show(character));
    return out;
}

bool IsControl(char32_t character) { return character < 0x20 || (character >= 0x7F && character < 0xA0); }

// A text that stands for what was typed (qslprint's APP_QSLPRINT_ fields):
// the characters a typed line can hold, the PC's pictures of its control
// codes among them; any other control code, raw or as its picture, is a
// blank, since anyone can write such a file.
std::string TypedText(std::string_view value) {
    return Shown(value, [](char32_t character) -> char32_t {
        if (const std::optional<std::uint8_t> byte = cp437::FromCodePoint(character))
            return chars::CanBeTyped(*byte) ? character : U' ';
        if (character < 0x20 || character == 0x7F) return U' ';
        return IsControl(character) ? U'?' : character;
    });
}

// The profile's values and phrases, code page 437 in INFO.DTA, in UTF-8.
StationProfile InUtf8(StationProfile profile) {
    for (std::string* text : {&profile.firstName, &profile.ownCall, &profile.rigInfo, &profile.antennaInfo,
                              &profile.pleasePhrase, &profile.thanksPhrase, &profile.confirmPhrase,
                              &profile.contactOnPhrase, &profile.mhzOfPhrase, &profile.atPhrase, &profile.reportPhrase})
        *text = adif::Cp437ToUtf8(*text);
    return profile;
}

// A frequency as a label shows it: in MHz to the kHz, "14.075123" as
// "14.075" and "7.1" as "7.100".
std::string LabelFrequency(std::string_view value) {
    const std::optional<std::string> number = adif::ParseFrequency(value);
    if (!number) return std::string(value);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::strtod(number->c_str(), nullptr));
    return text;
}

// The band of a record: BAND, else the band its FREQ lies in.
std::string BandOf(const adif::Record& record) {
    return LogText(adif::RecordBand(record.Get("BAND"), record.Get("FREQ")));
}

// What a label shows of a contact, in UTF-8.
struct ContactFace {
    std::string callsign, date, time, frequency, mode, report;
    bool band = false;  // `frequency` is the band ("20m"), not MHz
    CardRequest card = CardRequest::Please;
};

// Where a record of a log was made: FREQ in MHz when it lies in the
// record's BAND (or the record has no BAND), else the BAND itself, with a
// note of the frequency that does not lie in it ("14200" in kHz by mistake).
void FrequencyOf(const adif::Record& record, ContactFace& face, std::string& note) {
    const std::string band = record.Get("BAND");
    const std::optional<std::string_view> frequency = record.Find("FREQ");
    if (frequency && (band.empty() || AsciiUpper(adif::FrequencyBand(*frequency)) == AsciiUpper(band))) {
        face.frequency = LogText(LabelFrequency(*frequency));
        return;
    }
    if (band.empty()) return;
    if (frequency)
        note = "FREQ " + LogText(*frequency) + " does not lie in BAND " + LogText(band) + ": the band is printed";
    face.frequency = LogText(band);
    face.band = true;
}

ContactFace FaceOf(const adif::Record& record, const LabelOptions& options, std::string& note) {
    // The typed text where the record keeps it, else `fallback`.
    auto typedOr = [&record](std::string_view typedName, const std::string& fallback) {
        const std::optional<std::string_view> typed = record.Find(typedName);
        return typed ? TypedText(*typed) : fallback;
    };
    ContactFace face;
    // A callsign in capitals, as every card writes it, whatever case the log keeps.
    face.callsign = typedOr(kTypedCall, AsciiUpper(LogText(record.Get("CALL"))));

    std::string date;
    if (const auto adifDate = adif::ParseAdifDate(record.Get("QSO_DATE")))
        date = FormatDate(*adifDate, options.dateFormat);
    face.date = options.reformatDate && !date.empty() ? date : typedOr(kTypedDate, date);

    std::string time = record.Get("TIME_ON");
    if (const auto parsed = adif::ParseTime(time)) time = parsed->substr(0, 4);
    face.time = typedOr(kTypedTime, LogText(time));

    if (const std::optional<std::string_view> typed = record.Find(kTypedFrequency)) face.frequency = TypedText(*typed);
    else FrequencyOf(record, face, note);

    const std::string submode = record.Get("SUBMODE");
    face.mode = typedOr(kTypedMode, LogText(submode.empty() ? record.Get("MODE") : submode));
    face.report = typedOr(kTypedReport, LogText(record.Get("RST_SENT")));

    const std::optional<std::string_view> card = record.Find(kTypedCard);
    const bool thanks = card ? *card == "T" : record.Get("QSL_RCVD") == "Y" || record.Get("QSL_RCVD") == "y";
    face.card = thanks ? CardRequest::Thanks : CardRequest::Please;
    return face;
}

// The station as it stood when the contact of `record` was made, in UTF-8:
// `station` (the profile in UTF-8) with the record's own values.
StationProfile StationOf(const adif::Record& record, StationProfile station) {
    auto own = [&record](std::string_view name, std::string_view typedName, std::string& value) {
        if (const std::optional<std::string_view> typed = record.Find(typedName); typed && !typed->empty()) {
            value = TypedText(*typed);
            return;
        }
        const std::optional<std::string_view> held = record.Find(name);
        if (held && !held->empty()) value = name == "STATION_CALLSIGN" ? AsciiUpper(LogText(*held)) : LogText(*held);
    };
    own("MY_NAME", kTypedMyName, station.firstName);
    own("STATION_CALLSIGN", kTypedMyCall, station.ownCall);
    own("MY_RIG", kTypedMyRig, station.rigInfo);
    own("MY_ANTENNA", kTypedMyAntenna, station.antennaInfo);
    return station;
}

LabelLine LineOf(LineStyle style, std::initializer_list<std::string_view> pieces) {
    LabelLine line;
    line.style = style;
    // Made to its size: a run holds every label of it at once.
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    line.text.reserve(size);
    line.pieceEnds.reserve(pieces.size());
    for (const std::string_view piece : pieces) line.Append(piece);
    return line;
}

// The phrase after a band in place of MHz: the profile's MHz-of phrase
// without its " MHz" (" MHz. of" gives ". of").
std::string_view AfterBand(std::string_view mhzOfPhrase) {
    constexpr std::string_view kMhz = " MHz";
    return mhzOfPhrase.starts_with(kMhz) ? mhzOfPhrase.substr(kMhz.size()) : mhzOfPhrase;
}

// Line 4 of the strip's label: "Rig - ", the rig, a blank and the antenna.
LabelLine RigLine(const StationProfile& station) {
    return LineOf(LineStyle::Body, {"Rig - ", station.rigInfo, " ", station.antennaInfo});
}

LabelText LabelOf(const ContactFace& contact, const StationProfile& station) {
    const LineStyle body = LineStyle::Body;
    return LabelText{{
        LineOf(LineStyle::Heading, {"* *  ", contact.callsign, "  * *"}),
        LineOf(body, {station.confirmPhrase, contact.mode, station.contactOnPhrase, contact.frequency,
                      contact.band ? AfterBand(station.mhzOfPhrase) : std::string_view(station.mhzOfPhrase)}),
        LineOf(body, {contact.date, station.atPhrase, contact.time, station.reportPhrase, contact.report}),
        RigLine(station),
        LineOf(body, {ClosingPhrase(station, contact.card), station.firstName, ", ", station.ownCall}),
    }};
}

// The strip's label of one record.
Label ContactLabel(const adif::Record& record, const StationProfile& profile, const LabelOptions& options) {
    std::string note;  // gathered for the whole run (ComposedRun)
    return {LabelOf(FaceOf(record, options, note), StationOf(record, profile))};
}

// The records of each station worked (the same CALL, in any case, from the
// same own call), in the order each station first comes.
std::vector<std::vector<std::size_t>> StationGroups(const std::vector<adif::Record>& records) {
    std::unordered_map<std::string, std::size_t> groupOf;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t at = 0; at < records.size(); ++at) {
        std::string key = AsciiUpper(records[at].Get("CALL")) + "\n" + AsciiUpper(records[at].Get("STATION_CALLSIGN"));
        const auto [known, added] = groupOf.try_emplace(std::move(key), groups.size());
        if (added) groups.emplace_back();
        groups[known->second].push_back(at);
    }
    return groups;
}

// The strip's lines of one station's contacts `members`, their table below.
Label StationLabel(const std::vector<adif::Record>& records, std::span<const std::size_t> members,
                   const StationProfile& profile, const LabelOptions& options) {
    const StationProfile station = StationOf(records[members.front()], profile);
    std::vector<ContactFace> contacts;
    bool everyOneThanks = true, everyOneHasFrequency = true;
    for (const std::size_t at : members) {
        std::string note;  // gathered for the whole run (ComposedRun)
        contacts.push_back(FaceOf(records[at], options, note));
        everyOneThanks = everyOneThanks && contacts.back().card == CardRequest::Thanks;
        everyOneHasFrequency = everyOneHasFrequency && !contacts.back().band && !contacts.back().frequency.empty();
    }

    Label label;
    // A contact's label, to take its heading, rig line and closing line from.
    ContactFace closing = contacts.front();
    closing.card = everyOneThanks ? CardRequest::Thanks : CardRequest::Please;
    const LabelText single = LabelOf(closing, station);
    label.text.lines = {single.lines.front(), LineOf(LineStyle::Body, {station.confirmPhrase + "contacts:"})};
    label.closing.lines = {single.lines[3], single.lines[4]};
    label.table.columns = {"Date", "UTC", everyOneHasFrequency ? "MHz" : "Band", "Mode", "RST"};
    for (std::size_t row = 0; row < members.size(); ++row) {
        const ContactFace& contact = contacts[row];
        label.table.rows.push_back({contact.date, contact.time,
                                    everyOneHasFrequency ? contact.frequency : BandOf(records[members[row]]),
                                    contact.mode, contact.report});
    }
    return label;
}

// The table layout.

// A callsign as the label writes it: with Ø for each zero when chosen.
std::string Callsign(std::string text, const sheets::LabelFields& fields) {
    if (!fields.slashedZero) return text;
    std::string out;
    for (const char c : text) out += c == '0' ? std::string("\u00D8") : std::string(1, c);
    return out;
}

std::string_view TrimmedEnd(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The line that opens a table label: "Confirming our QSO" with the default
// phrase, else the profile's own.
std::string ConfirmLine(const StationProfile& station, std::size_t contacts) {
    StationProfile defaults;
    SetDefaultPhrases(defaults);
    if (station.confirmPhrase == defaults.confirmPhrase)
        return contacts > 1 ? "Confirming our QSOs" : "Confirming our QSO";
    return std::string(TrimmedEnd(station.confirmPhrase));
}

// The closing phrase and the signature: a phrase that ends in the word
// "de" (as the defaults do) hands it to the signature, "de Tom, Q9ABC".
std::pair<std::string, std::string> ClosingAndSignature(const std::string& phrase, const StationProfile& station,
                                                        const adif::Record& record, const sheets::LabelFields& fields) {
    std::string_view closing = TrimmedEnd(phrase);
    std::string signature;
    const std::string upper = AsciiUpper(closing);
    if (upper == "DE" || upper.ends_with(" DE")) {
        signature = std::string(closing.substr(closing.size() - 2)) + " ";  // "de" as the phrase writes it
        closing = TrimmedEnd(closing.substr(0, closing.size() - 2));
    }
    const std::string ownCall = Callsign(station.ownCall, fields);
    signature += station.firstName.empty() ? ownCall : station.firstName + ", " + ownCall;
    if (fields.operatorCall) {
        const std::string op = LogText(record.Get("OPERATOR"));
        if (!op.empty() && AsciiUpper(op) != AsciiUpper(station.ownCall))
            signature += " (op. " + Callsign(op, fields) + ")";
    }
    return {std::string(closing), signature};
}

// The station's own grid and references that are chosen and in `record`:
// "Grid JO62QM, SOTA DL/AL-001".
std::string OwnReferences(const adif::Record& record, const sheets::LabelFields& fields) {
    struct Reference {
        bool sheets::LabelFields::*chosen;
        const char* field;
        const char* title;
    };
    constexpr std::array<Reference, 5> kReferences = {{
        {&sheets::LabelFields::myGrid, "MY_GRIDSQUARE", "Grid"},
        {&sheets::LabelFields::mySota, "MY_SOTA_REF", "SOTA"},
        {&sheets::LabelFields::myPota, "MY_POTA_REF", "POTA"},
        {&sheets::LabelFields::myIota, "MY_IOTA", "IOTA"},
        {&sheets::LabelFields::myWwff, "MY_WWFF_REF", "WWFF"},
    }};
    std::string line;
    for (const Reference& reference : kReferences) {
        const std::string value = LogText(record.Get(reference.field));
        if (!(fields.*reference.chosen) || value.empty()) continue;
        line += (line.empty() ? "" : ", ") + std::string(reference.title) + " " + value;
    }
    return line;
}

// The satellite of a contact: SAT_NAME, else "SAT" for PROP_MODE SAT.
std::string SatelliteOf(const adif::Record& record) {
    const std::string name = LogText(record.Get("SAT_NAME"));
    if (!name.empty()) return name;
    return AsciiUpper(record.Get("PROP_MODE")) == "SAT" ? "SAT" : "";
}

LabelLine BodyLine(std::string text) { return LineOf(LineStyle::Body, {text}); }

// The label of the contacts `members` of one station, in the table layout.
Label TableLabel(const std::vector<adif::Record>& records, std::span<const std::size_t> members,
                 const StationProfile& profile, const LabelOptions& options) {
    const sheets::LabelFields& fields = options.design.fields;
    const adif::Record& first = records[members.front()];
    const StationProfile station = StationOf(first, profile);
    std::vector<ContactFace> contacts;
    bool everyOneThanks = true, everyOneHasFrequency = true, anyGrid = false, anySatellite = false;
    std::vector<std::string> messages;
    for (const std::size_t at : members) {
        std::string note;  // gathered for the whole run (ComposedRun)
        contacts.push_back(FaceOf(records[at], options, note));
        everyOneThanks = everyOneThanks && contacts.back().card == CardRequest::Thanks;
        everyOneHasFrequency = everyOneHasFrequency && !contacts.back().band && !contacts.back().frequency.empty();
        anyGrid = anyGrid || !records[at].Get("GRIDSQUARE").empty();
        anySatellite = anySatellite || !SatelliteOf(records[at]).empty();
        const std::string message = LogText(records[at].Get("QSLMSG"));
        if (!message.empty() && std::find(messages.begin(), messages.end(), message) == messages.end())
            messages.push_back(message);
    }
    const bool showGrid = fields.grid && anyGrid, showSatellite = fields.satellite && anySatellite;
    const bool band = fields.band || !everyOneHasFrequency;

    Label label;
    label.text.lines.push_back(LineOf(LineStyle::Heading, {Callsign(contacts.front().callsign, fields)}));
    if (const std::string via = LogText(first.Get("QSL_VIA")); fields.via && !via.empty())
        label.text.lines.push_back(BodyLine("via " + Callsign(via, fields)));
    label.text.lines.push_back(BodyLine(ConfirmLine(station, members.size())));

    label.table.columns = {"Date", "UTC", band ? "Band" : "MHz", "Mode", "RST"};
    if (showGrid) label.table.columns.push_back("Grid");
    if (showSatellite) label.table.columns.push_back("Sat");
    for (std::size_t row = 0; row < members.size(); ++row) {
        const ContactFace& contact = contacts[row];
        const adif::Record& record = records[members[row]];
        std::vector<std::string> cells = {contact.date, contact.time, band ? BandOf(record) : contact.frequency,
                                          contact.mode, contact.report};
        if (showGrid) cells.push_back(LogText(record.Get("GRIDSQUARE")));
        if (showSatellite) cells.push_back(SatelliteOf(record));
        label.table.rows.push_back(std::move(cells));
    }

    if (fields.rig) label.closing.lines.push_back(RigLine(station));
    if (fields.message && !messages.empty()) {
        std::string joined;
        for (const std::string& message : messages) joined += (joined.empty() ? "" : " / ") + message;
        label.closing.lines.push_back(BodyLine(joined));
    }
    const auto [closing, signature] = ClosingAndSignature(
        ClosingPhrase(station, everyOneThanks ? CardRequest::Thanks : CardRequest::Please), station, first, fields);
    if (!closing.empty()) label.closing.lines.push_back(BodyLine(closing));
    label.closing.lines.push_back(BodyLine(signature));
    if (const std::string references = OwnReferences(first, fields); !references.empty())
        label.closing.lines.push_back(BodyLine(references));
    return label;
}

}  // namespace

std::string LogText(std::string_view value) {
    return Shown(value, [](char32_t character) -> char32_t {
        if (character < 0x20) return U' ';
        if (IsControl(character)) return U'?';
        const std::optional<std::uint8_t> byte = cp437::FromCodePoint(character);
        return byte && (*byte < 0x20 || *byte == 0x7F) ? U'?' : character;
    });
}

std::string FormatDate(const adif::Date& date, std::string_view format) {
    constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    constexpr std::array<std::string_view, 12> kRoman = {"I",   "II",   "III", "IV", "V",  "VI",
                                                         "VII", "VIII", "IX",  "X",  "XI", "XII"};
    auto twoDigits = [](int value) {
        return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    };
    const std::size_t month = static_cast<std::size_t>(date.month - 1);
    std::string out;
    while (!format.empty()) {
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

ComposedRun::ComposedRun(const std::vector<adif::Record>& records, const StationProfile& profile,
                         const LabelOptions& options)
    : records_(&records), station_(InUtf8(profile)), options_(options) {
    // One label a record, or with `group` one a station; the notes in the
    // order of the labels.
    const auto add = [&](std::span<const std::size_t> members) {
        starts_.push_back(members_.size());
        for (const std::size_t at : members) {
            members_.push_back(at);
            std::string note;
            (void)FaceOf(records[at], options, note);
            if (!note.empty()) notes_.push_back({at, std::move(note)});
        }
    };
    members_.reserve(records.size());
    if (options.group) {
        for (const std::vector<std::size_t>& members : StationGroups(records)) add(members);
    } else {
        starts_.reserve(records.size());
        for (std::size_t at = 0; at < records.size(); ++at) add(std::span(&at, 1));
    }
}

Label ComposedRun::Make(std::size_t index) const {
    const std::span<const std::size_t> members = Contacts(index);
    if (options_.design.layout == sheets::Layout::Table) return TableLabel(*records_, members, station_, options_);
    if (options_.group) return StationLabel(*records_, members, station_, options_);
    return ContactLabel((*records_)[members.front()], station_, options_);
}

std::span<const std::size_t> ComposedRun::Contacts(std::size_t index) const {
    const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : members_.size();
    return std::span(members_).subspan(starts_[index], end - starts_[index]);
}

LabelSet ComposedRun::All() const {
    LabelSet set;
    set.labels.reserve(size());
    set.contacts.reserve(size());
    for (std::size_t index = 0; index < size(); ++index) {
        set.labels.push_back(Make(index));
        const std::span<const std::size_t> contacts = Contacts(index);
        set.contacts.emplace_back(contacts.begin(), contacts.end());
    }
    set.notes = notes_;
    return set;
}

LabelSet Compose(const std::vector<adif::Record>& records, const StationProfile& profile, const LabelOptions& options) {
    return ComposedRun(records, profile, options).All();
}

LabelList ListOf(const LabelSet& labels) {
    return {labels.labels.size(), [&labels](std::size_t index) { return labels.labels[index]; }};
}

LabelList ListOf(const ComposedRun& run) {
    return {run.size(), [&run](std::size_t index) { return run.Make(index); }};
}

std::string ContactName(const adif::Record& record) {
    std::string name = record.Get("CALL");
    if (const std::optional<adif::Date> date = adif::ParseAdifDate(record.Get("QSO_DATE")))
        name += " " + FormatDate(*date, "YYYY-MM-DD");
    const std::string time = record.Get("TIME_ON");
    if (!time.empty()) name += " " + time.substr(0, 4);
    return name;
}

}  // namespace qsl
