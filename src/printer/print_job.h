// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the printer's side says of a job: how a run ended at the printer,
// and, for a CUPS job that outlives the run that sent it, what became of it
// when asked later by its tag (AskPrintJob).

namespace qsl {

// What the printer's side says of a job, by its tag ("cups:labels:17").
enum class JobState {
    Open,         // waiting or printing: ask again later
    Completed,    // every byte printed
    Failed,       // cancelled or aborted: nothing more will print
    Gone,         // the server knows no such job
    Lost,         // the server no longer knows the job it made: whether it printed cannot be known
    Unreachable,  // the server could not be asked: ask again later
};

// How a run ended at the printer, once it took the run's last byte.
enum class JobEnd {
    Delivered,  // a device took every byte, or the job printed within the wait
    Queued,     // the job is whole on the server and printing, not yet done
};

}  // namespace qsl
