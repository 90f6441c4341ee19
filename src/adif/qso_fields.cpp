// SPDX-License-Identifier: GPL-3.0-or-later
#include "adif/qso_fields.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "text/ascii.h"

namespace qsl::adif {

namespace {

// Takes off blanks and tabs only, so a line break at either end stays and makes the digit checks
// fail. The result is a view into the caller's text and is good only as long as that text lives.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// False for empty text, so a caller that has passed this test can go on to Number without testing
// for an empty part.
bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only and does not guard against overflow. The callers keep to that by checking
// with AllDigits first and passing at most four digits.
int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table unchecked; Checked tests the month before it
// calls this.
int DaysIn(int year, int month) {
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Every date read here passes through this gate, so a returned Date is a real calendar day: 29
// February 2000 passes, 29 February 1900 does not. The order of the tests matters, because DaysIn
// may only see a month already known to be in range.
std::optional<Date> Checked(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month)) return std::nullopt;
    return Date{year, month, day};
}

// A month as digits, Roman numerals or an English name.
std::optional<int> ReadMonth(std::string_view text) {
    if (AllDigits(text)) {
        // Only the length is tested here: "13" comes back as 13, and Checked refuses it later.
        if (text.size() > 2) return std::nullopt;
        return Number(text);
    }
    const std::string upper = AsciiUpper(text);
    constexpr std::array<std::string_view, 12> kRoman = {"I",   "II",   "III", "IV", "V",  "VI",
                                                         "VII", "VIII", "IX",  "X",  "XI", "XII"};
    for (std::size_t i = 0; i < kRoman.size(); ++i) {
        if (upper == kRoman[i]) return static_cast<int>(i) + 1;
    }
    constexpr std::array<std::string_view, 12> kNames = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                         "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                         "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
    // Three letters are the least that name one month: "MA" would fit March and May, "JU" June and
    // July. The test also keeps out empty text, which every name starts with.
    if (upper.size() < 3) return std::nullopt;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i].starts_with(upper)) return static_cast<int>(i) + 1;
    }
    if (upper == "SEPT") return 9;
    return std::nullopt;
}

std::optional<int> ReadYear(std::string_view text, int currentYear) {
    if (!AllDigits(text)) return std::nullopt;
    if (text.size() == 4) return Number(text);
    if (text.size() != 2) return std::nullopt;
    const int twoDigits = Number(text);
    const int century = currentYear - currentYear % 100;
    // With 2026 as the current year, 26 is not above 26 and gives 2000 + 26 = 2026, while 27 would
    // lie ahead and gives 2000 - 100 + 27 = 1927.
    return twoDigits <= currentYear % 100 ? century + twoDigits : century - 100 + twoDigits;
}

std::vector<std::string_view> SplitDate(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last character, so that the end of the text closes the last part. The
    // size test comes first in `separator`, which keeps text[i] from being read there.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || text[i] == '-' || text[i] == '.' || text[i] == '/' || text[i] == ' ';
        if (!separator) continue;
        // Empty parts are dropped, so separators may stand in a row: "3. 12. 1989" still gives
        // three parts.
        if (i > start) parts.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

// Both edges belong to the band and BandOf takes the first match, so neighbouring ranges must not
// share an edge: 5m starts at 54.000001 because 54.0 is still 6m.
struct BandEdge {
    double low, high;
    std::string_view name;
};

// The ADIF bands, in MHz.
constexpr std::array<BandEdge, 33> kBands = {{
    {0.1357, 0.1378, "2190m"},   {0.472, 0.479, "630m"},      {0.501, 0.504, "560m"},
    {1.8, 2.0, "160m"},          {3.5, 4.0, "80m"},           {5.06, 5.45, "60m"},
    {7.0, 7.3, "40m"},           {10.1, 10.15, "30m"},        {14.0, 14.35, "20m"},
    {18.068, 18.168, "17m"},     {21.0, 21.45, "15m"},        {24.89, 24.99, "12m"},
    {28.0, 29.7, "10m"},         {40.0, 45.0, "8m"},          {50.0, 54.0, "6m"},
    {54.000001, 69.9, "5m"},     {70.0, 71.0, "4m"},          {144.0, 148.0, "2m"},
    {222.0, 225.0, "1.25m"},     {420.0, 450.0, "70cm"},      {902.0, 928.0, "33cm"},
    {1240.0, 1300.0, "23cm"},    {2300.0, 2450.0, "13cm"},    {3300.0, 3500.0, "9cm"},
    {5650.0, 5925.0, "6cm"},     {10000.0, 10500.0, "3cm"},   {24000.0, 24250.0, "1.25cm"},
    {47000.0, 47200.0, "6mm"},   {75500.0, 81000.0, "4mm"},   {119980.0, 123000.0, "2.5mm"},
    {134000.0, 149000.0, "2mm"}, {241000.0, 250000.0, "1mm"}, {300000.0, 7500000.0, "submm"},
}};

// `typed` must be in capitals, because ParseMode compares it with the text turned to capitals. An
// empty `submode` means that the mode stands alone.
struct ModeName {
    std::string_view typed, mode, submode;
};

// What operators type, and how ADIF files it.
constexpr std::array<ModeName, 46> kModes = {{
    {"SSB", "SSB", ""},
    {"USB", "SSB", "USB"},
    {"LSB", "SSB", "LSB"},
    {"CW", "CW", ""},
    {"AM", "AM", ""},
    {"FM", "FM", ""},
    {"RTTY", "RTTY", ""},
    {"FT8", "FT8", ""},
    {"FT4", "MFSK", "FT4"},
    {"JS8", "MFSK", "JS8"},
    {"Q65", "MFSK", "Q65"},
    {"FST4", "MFSK", "FST4"},
    {"FST4W", "MFSK", "FST4W"},
    {"JT65", "JT65", ""},
    {"JT9", "JT9", ""},
    {"JT4", "JT4", ""},
    {"MSK144", "MSK144", ""},
    {"WSPR", "WSPR", ""},
    {"PSK31", "PSK", "PSK31"},
    {"BPSK31", "PSK", "BPSK31"},
    {"PSK63", "PSK", "PSK63"},
    {"BPSK63", "PSK", "BPSK63"},
    {"QPSK31", "PSK", "QPSK31"},
    {"PSK", "PSK", ""},
    {"MFSK", "MFSK", ""},
    {"OLIVIA", "OLIVIA", ""},
    {"CONTESTI", "CONTESTI", ""},
    {"SSTV", "SSTV", ""},
    {"ATV", "ATV", ""},
    {"HELL", "HELL", ""},
    {"PKT", "PKT", ""},
    {"PACKET", "PKT", ""},
    {"DIGITALVOICE", "DIGITALVOICE", ""},
    {"C4FM", "DIGITALVOICE", "C4FM"},
    {"DSTAR", "DIGITALVOICE", "DSTAR"},
    {"D-STAR", "DIGITALVOICE", "DSTAR"},
    {"DMR", "DIGITALVOICE", "DMR"},
    {"FREEDV", "DIGITALVOICE", "FREEDV"},
    {"THOR", "THOR", ""},
    {"THRB", "THRB", ""},
    {"ROS", "ROS", ""},
    {"OPERA", "OPERA", ""},
    {"FSK441", "FSK441", ""},
    {"ISCAT", "ISCAT", ""},
    {"T10", "T10", ""},
    {"VARA", "DYNAMIC", "VARA HF"},
}};

}  // namespace

std::optional<Date> ParseDate(std::string_view text, int currentYear) {
    text = Trim(text);
    // Tested before the split, since eight digits without separators would come out as a single
    // part and be refused.
    if (text.size() == 8 && AllDigits(text))
        return Checked(Number(text.substr(0, 4)), Number(text.substr(4, 2)), Number(text.substr(6, 2)));
    const std::vector<std::string_view> parts = SplitDate(text);
    if (parts.size() != 3) return std::nullopt;
    // Only a first part of exactly four digits is a year. "89-12-03" therefore goes on to the
    // day-first form, where 89 is no valid day.
    if (parts[0].size() == 4 && AllDigits(parts[0])) {
        const std::optional<int> month = ReadMonth(parts[1]);
        if (!month || !AllDigits(parts[2]) || parts[2].size() > 2) return std::nullopt;
        return Checked(Number(parts[0]), *month, Number(parts[2]));
    }
    if (!AllDigits(parts[0]) || parts[0].size() > 2) return std::nullopt;
    const std::optional<int> month = ReadMonth(parts[1]);
    // "03-III-89" read in 2026 arrives here as the parts 03, III and 89, and becomes 3 March 1989.
    // This is the only form that uses `currentYear`.
    const std::optional<int> year = ReadYear(parts[2], currentYear);
    if (!month || !year) return std::nullopt;
    return Checked(*year, *month, Number(parts[0]));
}

// Expects a date as the readers give it, with a year of at most four digits; the zeros in front
// keep the eight-digit form that ParseAdifDate insists on.
std::string AdifDate(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

std::optional<Date> ParseAdifDate(std::string_view value) {
    value = Trim(value);
    if (value.size() != 8 || !AllDigits(value)) return std::nullopt;
    return Checked(Number(value.substr(0, 4)), Number(value.substr(4, 2)), Number(value.substr(6, 2)));
}

std::optional<std::string> ParseTime(std::string_view text) {
    text = Trim(text);
    const std::string upper = AsciiUpper(text);
    // `rest` and the parts cut from it look into `upper`, which must stay unchanged until the
    // digits are copied out.
    std::string_view rest = upper;
    if (rest.ends_with("UTC")) rest.remove_suffix(3);
    else if (rest.ends_with("Z")) rest.remove_suffix(1);
    // Trimmed again for a blank before the suffix, as in "1423 Z".
    rest = Trim(rest);
    std::string digits;
    const std::size_t separator = rest.find_first_of(":.");
    if (separator != std::string_view::npos) {
        // H:MM, HH:MM or HH:MM:SS, with ':' or '.' between.
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= rest.size(); ++i) {
            if (i < rest.size() && rest[i] != ':' && rest[i] != '.') continue;
            // Empty parts are kept here, unlike in SplitDate, so that "14::23" fails the digit
            // test below.
            parts.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
        if (parts.size() > 3 || parts[0].empty() || parts[0].size() > 2) return std::nullopt;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!AllDigits(parts[i]) || (i > 0 && parts[i].size() != 2)) return std::nullopt;
            if (i == 0 && parts[i].size() == 1) digits += '0';
            digits += parts[i];
        }
    } else {
        // Without separators, three digits are a one-digit hour and the minutes (923 becomes
        // 0923); five digits are refused.
        if (!AllDigits(rest) || rest.size() < 3 || rest.size() > 6 || rest.size() == 5) return std::nullopt;
        digits = rest.size() == 3 ? "0" + std::string(rest) : std::string(rest);
    }
    if (digits.size() != 4 && digits.size() != 6) return std::nullopt;
    // `digits` has four or six characters by now, so the fixed positions exist. 24:00 is refused,
    // and so is a second of 60 below.
    if (Number(std::string_view(digits).substr(0, 2)) > 23 || Number(std::string_view(digits).substr(2, 2)) > 59)
        return std::nullopt;
    if (digits.size() == 6 && Number(std::string_view(digits).substr(4, 2)) > 59) return std::nullopt;
    return digits;
}

std::optional<std::string> ParseFrequency(std::string_view text) {
    text = Trim(text);
    const std::string upper = AsciiUpper(text);
    std::string_view number = upper;
    if (number.ends_with("MHZ")) number = Trim(number.substr(0, number.size() - 3));
    std::string out;
    bool point = false;
    bool digit = false;
    for (char c : number) {
        if (c >= '0' && c <= '9') {
            out.push_back(c);
            // A comma is a decimal point, never a thousands mark: "14,205" is 14.205 MHz. A second
            // point or comma falls through to the refusal.
            digit = true;
        } else if ((c == '.' || c == ',') && !point) {
            out.push_back('.');
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    // ".5" becomes "0.5" and "14." becomes "14". A lone "." has already been refused, so `out`
    // holds at least one digit.
    if (out.front() == '.') out.insert(out.begin(), '0');
    if (out.back() == '.') out.pop_back();
    if (std::strtod(out.c_str(), nullptr) <= 0.0) return std::nullopt;
    return out;
}

std::string BandOf(double megahertz) {
    for (const BandEdge& band : kBands) {
        if (megahertz >= band.low && megahertz <= band.high) return std::string(band.name);
    }
    return {};
}

std::string FrequencyBand(std::string_view freq) {
    const std::optional<std::string> megahertz = ParseFrequency(freq);
    return megahertz ? BandOf(std::strtod(megahertz->c_str(), nullptr)) : std::string();
}

// A BAND value that is not blank is returned just as it stands, neither trimmed nor looked up in
// the table, even where FREQ lies in another band.
std::string RecordBand(std::string_view band, std::string_view freq) {
    return Trim(band).empty() ? FrequencyBand(freq) : std::string(band);
}

// The whole name must match, in capitals or not: "ft4" gives mode MFSK with submode FT4, and a
// name outside the table gives nothing.
std::optional<Mode> ParseMode(std::string_view text) {
    const std::string upper = AsciiUpper(Trim(text));
    for (const ModeName& name : kModes) {
        if (upper == name.typed) return Mode{std::string(name.mode), std::string(name.submode)};
    }
    return std::nullopt;
}

}  // namespace qsl::adif
