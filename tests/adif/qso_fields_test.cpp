// SPDX-License-Identifier: GPL-3.0-or-later
// Typed dates, times, frequencies and modes read as ADIF values.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "adif/qso_fields.h"

namespace qsl::adif {
namespace {

// Checks ParseDate against a table of typed forms, where nullopt marks text it must turn down. Day
// comes before month unless the four-digit year leads, and the month may be a number, a Roman
// numeral or an English name, whole or shortened, though the two letters of "03-DE-89" are too
// few. The day is checked against its month and year: 29 February passes in 2024 and fails in
// 2023.
TEST(QsoFields, DatesInTheFormsOperatorsType) {
    const std::pair<const char*, std::optional<Date>> cases[] = {
        {"03-III-89", Date{1989, 3, 3}},
        {"03-XII-89", Date{1989, 12, 3}},
        {"03-12-89", Date{1989, 12, 3}},
        {"3.12.1989", Date{1989, 12, 3}},
        {"3/12/1989", Date{1989, 12, 3}},
        {"1989-12-03", Date{1989, 12, 3}},
        {"19891203", Date{1989, 12, 3}},
        {" 21 dec 2026 ", Date{2026, 12, 21}},
        {"21-December-26", Date{2026, 12, 21}},
        {"21-Sept-26", Date{2026, 9, 21}},
        {"01-01-27", Date{1927, 1, 1}},  // no contact is logged ahead of time
        {"01-01-00", Date{2000, 1, 1}},
        {"29-II-2024", Date{2024, 2, 29}},
        {"29-II-2023", std::nullopt},
        {"31-IV-89", std::nullopt},
        {"03-XIII-89", std::nullopt},
        {"03-DE-89", std::nullopt},
        {"12-03", std::nullopt},
        {"03-III-189", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        // The 2026 passed in settles two-digit years, so the results don't depend on the clock: 26
        // still gives 2026, but 27 would lie ahead and becomes 1927.
        EXPECT_EQ(ParseDate(typed, 2026), expected);
    }
    EXPECT_EQ(AdifDate({1989, 12, 3}), "19891203");
    // The parentheses around the Date keep the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ(ParseAdifDate("19891203"), (Date{1989, 12, 3}));
    // Stricter than ParseDate, which takes this same hyphenated text.
    EXPECT_EQ(ParseAdifDate("1989-12-03"), std::nullopt);
}

TEST(QsoFields, TimesOfDay) {
    // Seconds are kept only when typed, so results have four or six digits. Three digits gain a
    // leading zero, 923 becoming 0923, while five are refused.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"1423", "1423"},       {"14:23", "1423"},       {"14.23", "1423"},      {"142305", "142305"},
        {"14:23:05", "142305"}, {"923", "0923"},         {"9:23", "0923"},       {"1423z", "1423"},
        {" 1423 UTC", "1423"},  {"0000", "0000"},        {"2400", std::nullopt}, {"1460", std::nullopt},
        {"14:5", std::nullopt}, {"14235", std::nullopt}, {"noon", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(ParseTime(typed), expected);
    }
}

TEST(QsoFields, FrequenciesAndTheirBands) {
    // The number stays text, so the zeros of "144.300" survive. 15.5 is a valid frequency outside
    // the bands: it has a number but an empty band.
    const std::tuple<const char*, std::optional<std::string>, std::string> cases[] = {
        {"14.205", "14.205", "20m"},      {"7.074", "7.074", "40m"}, {"3,525", "3.525", "80m"},
        {"144.300 MHz", "144.300", "2m"}, {".475", "0.475", "630m"}, {"28.", "28", "10m"},
        {"432.1", "432.1", "70cm"},       {"15.5", "15.5", ""},      {"14.2.1", std::nullopt, ""},
        {"20m", std::nullopt, ""},        {"0", std::nullopt, ""},   {"", std::nullopt, ""},
    };
    for (const auto& [typed, number, band] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(ParseFrequency(typed), number);
        if (number) {
            EXPECT_EQ(BandOf(std::stod(*number)), band);
        }
        // Runs for refused text too, which must give an empty band.
        EXPECT_EQ(FrequencyBand(typed), band);
    }
}

// A record's band is its BAND as it stands; a record without one (or with a
// blank one) is on the band its FREQ lies in.
TEST(QsoFields, ARecordsBandIsItsBandElseTheBandOfItsFrequency) {
    // "40M" beside 14.205 stays as written, neither corrected to 20m nor put in lower case.
    const std::tuple<const char*, const char*, std::string> cases[] = {
        {"20m", "14.205", "20m"}, {"40M", "14.205", "40M"}, {"", "14.205", "20m"}, {" \t", "7.074", "40m"},
        {"", "15.5", ""},         {"", "twenty", ""},       {"", "", ""},          {"2m", "", "2m"},
    };
    for (const auto& [band, freq, expected] : cases) {
        // Both inputs are shown, since several rows share an empty band.
        SCOPED_TRACE(std::string(band) + "|" + freq);
        EXPECT_EQ(RecordBand(band, freq), expected);
    }
}

TEST(QsoFields, ModesWithTheSubmodesAdifFilesThemUnder) {
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"SSB", "SSB", ""},
        {"usb", "SSB", "USB"},
        {"CW", "CW", ""},
        {"FT8", "FT8", ""},
        {"ft4", "MFSK", "FT4"},
        {"PSK31", "PSK", "PSK31"},
        {"C4FM", "DIGITALVOICE", "C4FM"},
    };
    for (const auto& [typed, mode, submode] : cases) {
        SCOPED_TRACE(typed);
        const std::optional<Mode> read = ParseMode(typed);
        // Stops the test here on an empty result, because the next lines dereference it.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->mode, mode);
        EXPECT_EQ(read->submode, submode);
    }
    EXPECT_FALSE(ParseMode("SSB/CW"));
}

}  // namespace
}  // namespace qsl::adif
