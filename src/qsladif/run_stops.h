// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT and SIGTERM while a run claims, prints and records its contacts.
// The handlers only note the signal; the run answers it where it waits (for
// the station's journal, the printer or CUPS) and leaves the journal as a
// kill would leave it, but that a claim which sent nothing is let go, and it
// says on standard error what it left. Before the run's claim and after its
// end the signals end the program at once, as they always did: nothing is
// claimed then.

#include <string>

#include "files/failure.h"

namespace qsl::qsladif {

class RunStops {
public:
    // Installs the handlers; only one RunStops may exist at a time (the
    // handlers are process-wide).
    RunStops();
    // Gives the signals their old handling.
    ~RunStops();
    RunStops(const RunStops&) = delete;
    RunStops& operator=(const RunStops&) = delete;

    // The waits that a stop breaks off: the wait for the journal's lock
    // until the run's claim is made, then the printer's until the labels
    // are with the printer, then none (their record must not be cut short,
    // and a signal is answered at the run's end).
    enum class Wait { Journal, Printer, None };
    void BreakOff(Wait wait) { breakable_ = wait; }

    // The signal that asked the run to stop, or 0.
    int signal() const;
    // Where the run waits: throws ProgramStop (with the signal, no line
    // yet) when a signal came and `here` is the wait a stop breaks off now.
    // Once it threw, a second signal ends the program at once.
    void StopIfAsked(Wait here);

private:
    Wait breakable_ = Wait::Journal;
};

// The stop of a run by `signal`, with the line that says what it left:
// "qsladif: stopped by SIGINT: WHAT".
ProgramStop RunStopped(int signal, const std::string& what);

}  // namespace qsl::qsladif
