// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cards of a run marked sent in the loggers' logs, and the station's
// LOGMARKS.ADI that keeps each mark a run owes and makes: a mark is owed
// before the first label prints, made once the journal records the labels
// printed, and owed still when the log cannot take it then (another program
// holds it, its server is away): the next run makes it, once PRINTED.ADI
// holds its contact. A mark made is kept with the row as it was, so that
// --unmark-log puts the row back.
//
// Each line of the file is an ADIF record: the contact (CALL, QSO_DATE,
// TIME_ON, BAND, MODE), the mark as loggers::MarkRecord writes it, the run
// and what became of the mark, the last record of a run's mark of a row
// saying what it is now.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif.h"
#include "journal/station_journal.h"
#include "qsladif/logger_sources.h"

namespace qsl::qsladif {

inline constexpr std::string_view kLogMarksFile = "LOGMARKS.ADI";

// The name of a run that marks: its start in UTC and the process,
// "20270105-023512-4711".
std::string NewMarkRun();

class LogMarks {
public:
    LogMarks(const std::string& station, LoggerSources& sources, std::ostream& err);

    // The marks of those of `records` that came from a logger's log this
    // run, owed by the run `run` from now on. Throws Failure when the file cannot take
    // them (nothing printed then).
    void Owe(const std::string& run, const std::vector<adif::Record>& records);
    // The labels of the records owed last printed: their marks are made.
    void MakeOwedByRun();
    // They did not print: their marks are no longer owed.
    void DropOwedByRun();
    // The marks that earlier runs owe and whose contacts stand in
    // PRINTED.ADI (as `printed` reads it, when there are any), made. The
    // marks this program owes are its own run's to make, never an earlier's.
    void MakeOwedEarlier(const std::function<PrintedIndex()>& printed);
    // Puts back the rows the run `run` marked. Returns the exit status.
    int Unmark(const std::string& run);

    struct Entry {
        std::string run;
        adif::Record contact;
        loggers::LogMark mark;
        std::string state;
    };

private:
    void Make(std::vector<Entry> entries);
    void Append(const std::vector<Entry>& entries);
    std::vector<Entry> Current();

    std::string path_;
    LoggerSources* sources_;
    std::ostream* err_;
    std::vector<Entry> owed_;           // by the run of this program
    std::vector<std::string> ownRuns_;  // the runs this program owed marks by
};

// The mark that a run makes of a logger's record, for --list: "Y 2027-01-05
// B" as the logger keeps it; nothing for a record of a file.
std::optional<std::string> MarkShown(const adif::Record& record);

}  // namespace qsl::qsladif
