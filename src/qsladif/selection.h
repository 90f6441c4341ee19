// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif's reading of the logs and its selection of their records: the
// fields that the selection reads of a record, picked in one pass, and what
// it takes and leaves out.

#include <array>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif.h"
#include "countries/country_file.h"
#include "qsladif/logger_sources.h"
#include "qsladif/options.h"

namespace qsl::qsladif {

// The QSL_SENT values a run takes without --sent or --all: none, R
// (requested) and Q (queued). N (not to be sent, or in many logs not sent
// yet), I (ignore) and Y (sent) are left out.
inline constexpr std::array<std::string_view, 3> kDefaultSent = {"", "R", "Q"};
// The QSL_SENT_VIA values a run takes without --route: every one but E,
// the card that goes electronically (LoTW, eQSL) and wants no paper.
inline constexpr std::array<std::string_view, 4> kDefaultRoutes = {"", "B", "D", "M"};

// The fields of a record that the selection and a row of --list read.
enum Picked : std::size_t {
    kCall,
    kQsoDate,
    kTimeOn,
    kBand,
    kFreq,
    kMode,
    kSubmode,
    kRstSent,
    kQslSent,
    kQslSentVia,
    kQslVia,
    kDxcc,
    kTyped,
    kPicks
};

// Those fields of one record, found in one pass over its fields, with what
// the picker learnt of the records of the log before (the memo).
class PickedFields {
public:
    PickedFields(const adif::RecordView& record, adif::FieldPicker::Memo& memo);
    // The value, or the empty text.
    std::string_view Value(Picked which) const { return values_.Value(which); }
    bool Has(Picked which) const { return values_.Has(which); }
    // The record holds that field more than once (the first is taken).
    bool Twice(Picked which) const { return values_.Twice(which); }
    bool AnyTwice() const { return values_.AnyTwice(); }

private:
    adif::FieldPicker::Values values_;
};

// What the selection left out of the logs, and why.
struct LeftOutOfLogs {
    std::size_t forN = 0;         // by the default selection, for their QSL_SENT N alone
    std::size_t electronic = 0;   // by the default selection, for their QSL_SENT_VIA E alone
    std::size_t withoutCall = 0;  // no callsign to print
};

// What a read of the logs hands on of each record the selection takes: the
// record, and the fields that the selection read of it.
using TakenSink = std::function<void(const adif::RecordView&, const PickedFields&)>;

// Reads every log named, as it comes, each record the selection takes to
// `onTaken`. Throws Failure, after the log's name, for a log that cannot be
// read or is broken. A logger's log (opened through `logs`) gives its rows
// as records that hold the mark a run would make (loggers::MarkRecord), and
// takes the logger's own cards to send unless --sent or --all says which.
void ReadLogs(const Options& options, LoggerSources& logs, std::ostream& err, const TakenSink& onTaken,
              LeftOutOfLogs& leftOut);

// Says on `err` what the selection left out of the logs, if anything.
void TellLeftOutOfLogs(const LeftOutOfLogs& leftOut, std::ostream& err);

// The contacts that the selection takes, every log read whole first so
// that a bad one stops the run before a byte; what it left out is told.
std::vector<adif::Record> SelectContacts(const Options& options, LoggerSources& logs, std::ostream& err);

// The records taken in the order of the run: the order of --calls' file,
// else of --sort (the bureau's needs `countries`). The calls of --calls'
// file that none of them holds are named on `err`.
void PutInRunOrder(std::vector<adif::Record>& records, const Options& options, const countries::CountryFile* countries,
                   std::ostream& err);

// "1 contact", "2 contacts".
std::string Counted(std::size_t count, const char* one, const char* many);

}  // namespace qsl::qsladif
