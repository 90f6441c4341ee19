// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A print job that outlives the run that sent it: a CUPS job whose labels
// may still be printing when the program goes on. The journal keeps its tag
// with the contacts it holds and asks what became of it later, through a
// function that the program gives it, so that the journal needs to know
// nothing of the printer.

#include <functional>
#include <string>

namespace qsl {

// What the printer's side says of a job, by its tag ("cups:labels:17").
enum class JobState {
    Open,         // waiting or printing: ask again later
    Completed,    // every byte printed
    Failed,       // cancelled or aborted: nothing more will print
    Gone,         // the server knows no such job
    Unreachable,  // the server could not be asked: ask again later
};

// Asks what became of the job with this tag. Never throws.
using AskJob = std::function<JobState(const std::string& tag)>;

// How a run ended at the printer, once it took the run's last byte.
enum class JobEnd {
    Delivered,  // a device took every byte, or the job printed within the wait
    Queued,     // the job is whole on the server and printing, not yet done
};

}  // namespace qsl
