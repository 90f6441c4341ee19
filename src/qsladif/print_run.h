// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qsladif's print run: the labels of the contacts selected made whole,
// claimed in the station's journal, sent to the printer or written to -o,
// and recorded.

#include <ostream>
#include <string>

#include "journal/station_journal.h"
#include "qsladif/options.h"
#include "sheets/station_pages.h"

namespace qsl::qsladif {

class RunStops;

// The station's journal as qsladif uses it: a damaged PENDING.ADI that it
// keeps in a rescue copy, and a wait for the lock, are told on standard
// error. With `stops`, a stop from outside gives up a wait for the lock and
// asks no print job more.
Journal StationJournal(const Options& options, std::ostream& err, RunStops* stops = nullptr);

// A failure of the journal as a line: the file it is about, and the text.
std::string JournalText(const JournalFailure& failure);

// Takes the contacts that qslprint kept beside the journal while it was
// locked into PENDING.ADI, so that a run or a list that reads it sees them.
// A run that claims contacts needs the journal and throws Failure ("...,
// nothing printed"); one that only reads goes on without, and says so.
void TakeInWaiting(const Options& options, bool claims, std::ostream& err);

// The labels of the contacts selected: printed and recorded, or written to
// -o. Returns the exit status; throws Failure (UsageError for an option
// that the stock cannot take), and ProgramStop for a run that SIGINT or
// SIGTERM stopped, with the line that says what it left.
// Tells, a few lines each, the station's print jobs of unknown fate: their
// contacts, their labels, and how to settle them.
void TellUnsettled(const std::vector<UnsettledJob>& jobs, std::ostream& err);
// The same of the journal as it stands, unless another program holds it.
void TellUnsettledJobs(const Options& options, std::ostream& err);
// --settle JOB printed|again. Returns the exit status; throws Failure for
// a JOB that names no job of unknown fate.
int SettleJob(const Options& options, std::ostream& err);

int PrintSelected(const Options& options, sheets::StationPages& pages, std::ostream& out, std::ostream& err);

}  // namespace qsl::qsladif
