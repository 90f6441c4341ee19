// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The labels of a run, composed once in UTF-8 from the records to print and
// the station's profile, for whichever encoder prints them. qslprint's
// contacts and the records of any log are composed alike: a record that
// qslprint keyed carries its texts as typed (APP_QSLPRINT_ fields), so that
// its label is the one qslprint printed; any other record shows its fields.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif.h"
#include "adif/qso_fields.h"
#include "label_run/label_text.h"
#include "sheets/label_design.h"
#include "station/station_profile.h"

namespace qsl {

// How the date of a record is written on a label: DD, MM, MON (DEC), ROMAN
// (XII), YYYY and YY stand for the parts, anything else for itself.
inline constexpr std::string_view kDefaultDateFormat = "DD-MON-YYYY";
std::string FormatDate(const adif::Date& date, std::string_view format);

struct LabelOptions {
    std::string dateFormat{kDefaultDateFormat};  // UTF-8
    // The date from QSO_DATE in `dateFormat` even when the date as typed is
    // in the record.
    bool reformatDate = false;
    // One label a station worked, its contacts as a table (on pages alone).
    bool group = false;
    // The layout and the chosen fields, as the stock prepared them (the
    // strip's six lines unless it is a page stock).
    sheets::LabelDesign design{};
};

// The labels of a run, and for each the records it shows (indexes into the
// records composed), to say which contact a label is.
struct LabelSet {
    std::vector<Label> labels;
    std::vector<std::vector<std::size_t>> contacts;
    // What a record's label shows otherwise than the record says, for the
    // run to tell: the record (an index into the records composed) and why.
    struct Note {
        std::size_t record;
        std::string text;
    };
    std::vector<Note> notes;
};

// One label a record, in order: the heading "* *  CALLSIGN  * *" and the
// four lines under it,
//   confirm phrase, mode, contact-on phrase, frequency, MHz-of phrase;
//   date, at phrase, time, report phrase, report;
//   "Rig - ", rig, " ", antenna;
//   closing phrase, first name, ", ", own call;
// with the phrases of `profile`. A record's values are the typed texts where
// it holds them, else CALL in capitals, the date in `options.dateFormat`,
// TIME_ON as HHMM, FREQ in MHz to the kHz (three decimals), SUBMODE or MODE
// and RST_SENT, a missing one empty; "thanks" for QSL_RCVD Y, else
// "please". A record with BAND and no FREQ shows the band in place of MHz
// (the MHz-of phrase without its " MHz": "contact on 20m. of"), and so does
// one whose FREQ does not lie in its BAND, with a note.
// The station's values are the record's own MY_NAME, STATION_CALLSIGN (in
// capitals),
// MY_RIG and MY_ANTENNA (as typed, where it keeps that too), and the
// profile's for those it lacks or holds empty: a label printed again is the
// card that was sent.
//
// With `options.group`, one label a station worked (the same CALL, in any
// case, from the same own call), in the order each station first comes: its
// callsign, the words that open line 2 and "contacts:", a table of its
// contacts (date, UTC, MHz or band, mode, report), and under it the rig
// line and the closing line, which thanks when every contact of the group
// does. The station's values are those of its first record.
//
// With the table layout (`options.design`), each label (of a record, or of
// a station with `options.group`) is: the callsign alone as its heading;
// "via" and the QSL manager (QSL_VIA) when chosen; "Confirming our QSO"
// ("QSOs" for more than one), or the profile's own confirm phrase when it
// has another; the table of contacts as above, with columns for the worked
// station's grid and the satellite when chosen and any contact has one;
// then the strip's rig line and the QSL messages when chosen, the closing
// phrase, and the signature,
// the first name and own call (a closing phrase's last word "de" opens the
// signature), with the operator when chosen and not the own call; last the
// station's own grid and references, those chosen. With the slashed zero
// chosen, every callsign writes its zeros as Ø.
//
// No control character of a record reaches a label: a value of a log shows
// one as a blank (and the PC's picture of one as '?'); a text as typed
// holds no byte but those a typed line can hold.
LabelSet Compose(const std::vector<adif::Record>& records, const StationProfile& profile, const LabelOptions& options);

// The labels that Compose makes, each made when it is asked for, so that a
// run of any length holds the lines of one label at a time: the records
// each label shows, and the notes, are known at once. `records` must
// outlast the run.
class ComposedRun {
public:
    ComposedRun(const std::vector<adif::Record>& records, const StationProfile& profile, const LabelOptions& options);

    std::size_t size() const { return starts_.size(); }
    // Label `index`, as Compose gives it.
    Label Make(std::size_t index) const;
    // The records label `index` shows (indexes into the records composed).
    std::span<const std::size_t> Contacts(std::size_t index) const;
    const std::vector<LabelSet::Note>& notes() const { return notes_; }
    // Every label made and held, as Compose gives them.
    LabelSet All() const;

private:
    const std::vector<adif::Record>* records_;
    StationProfile station_;  // the profile in UTF-8
    LabelOptions options_;
    // The records of every label one after the other, and where each
    // label's start.
    std::vector<std::size_t> members_;
    std::vector<std::size_t> starts_;
    std::vector<LabelSet::Note> notes_;
};

// The labels of a run as an encoder takes them, one at a time: `count`
// labels, `make(index)` giving label `index`, as often as it is asked for.
struct LabelList {
    std::size_t count = 0;
    std::function<Label(std::size_t index)> make;
};
// The labels of `labels` (which must outlast the list), and of `run`.
LabelList ListOf(const LabelSet& labels);
LabelList ListOf(const ComposedRun& run);

// A value of another program's log (or of a command line) as a label shows
// it, in UTF-8: read as UTF-8 when it is well-formed UTF-8, else as ISO
// 8859-1; a control character (a line break in a comment) is a blank, the
// PC's picture of a control byte a '?', so that the strip's printer never
// gets one.
std::string LogText(std::string_view value);

// A contact as a line of a message: "Q1XYZ 2026-12-20 1830".
std::string ContactName(const adif::Record& record);

}  // namespace qsl
