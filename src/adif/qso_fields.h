// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The typed texts of a contact read as ADIF values: a date, a time, a
// frequency in MHz with its band, a mode with its submode. Each reader gives
// nothing when the text cannot be read that way; the text itself is kept
// elsewhere all the same.

#include <optional>
#include <string>
#include <string_view>

namespace qsl::adif {

struct Date {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// Reads a date as an operator types it: day, month and year with '-', '.',
// '/' or blanks between (03-III-89, 03-12-89, 3.12.1989, 3 DEC 1989, the
// month in digits, Roman numerals or an English name of three or more
// letters), year first with four digits (1989-12-03), or eight digits
// (19891203). A two-digit year is the latest year ending in those digits
// that is not after `currentYear`: in 2026, 89 is 1989 and 26 is 2026.
std::optional<Date> ParseDate(std::string_view text, int currentYear);
// "19891203", and back.
std::string AdifDate(const Date& date);
std::optional<Date> ParseAdifDate(std::string_view value);

// Reads a time of day: 1423, 14:23, 14.23, 142305, 14:23:05, 923 (09:23),
// with an optional Z or UTC after it. Gives ADIF's form, "1423" or "142305".
std::optional<std::string> ParseTime(std::string_view text);

// Reads a frequency in MHz: digits with at most one decimal point (or
// comma), an optional "MHz" after it. Gives the ADIF number ("14.205").
std::optional<std::string> ParseFrequency(std::string_view text);
// The ADIF band ("20m") that a frequency in MHz lies in, or empty.
std::string BandOf(double megahertz);
// The band a FREQ value lies in ("14.205" -> "20m"), or empty.
std::string FrequencyBand(std::string_view freq);
// The band of a record from its BAND and FREQ values: BAND, else (BAND
// missing or blank) the band FREQ lies in.
std::string RecordBand(std::string_view band, std::string_view freq);

// ADIF's mode, and its submode where ADIF files the typed name under
// another mode (USB is SSB, FT4 is MFSK).
struct Mode {
    std::string mode;
    std::string submode;
};
std::optional<Mode> ParseMode(std::string_view text);

}  // namespace qsl::adif
