// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/run_stops.h"

#include <array>
#include <atomic>
#include <csignal>
#include <stdexcept>

#include "cli/standard_options.h"

namespace qsl::qsladif {

namespace {

constexpr std::array<int, 2> kStopSignals = {SIGINT, SIGTERM};

// What the handlers reach, set while a RunStops exists: the one piece of
// process-wide state a signal needs.
std::atomic<int> stopSignal{0};
std::atomic<bool> installed{false};
std::array<struct sigaction, 2> oldActions{};

extern "C" void OnStop(int signal) {
    int expected = 0;
    stopSignal.compare_exchange_strong(expected, signal);
}

void PutBackOldActions() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) ::sigaction(kStopSignals[i], &oldActions[i], nullptr);
}

const char* SignalName(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal"; }

}  // namespace

RunStops::RunStops() {
    if (installed.exchange(true)) throw std::logic_error("a second RunStops");
    stopSignal = 0;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        ::sigaction(kStopSignals[i], nullptr, &oldActions[i]);
        // A signal ignored from the start (SIGINT of a job that the shell
        // put in the background) stays ignored.
        if (oldActions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        // Reads and writes go on as if nothing came: the signal is answered
        // where the run waits.
        action.sa_flags = SA_RESTART;
        ::sigaction(kStopSignals[i], &action, nullptr);
    }
}

RunStops::~RunStops() {
    PutBackOldActions();
    installed = false;
}

int RunStops::signal() const { return stopSignal.load(); }

void RunStops::StopIfAsked(Wait here) {
    const int signal = stopSignal.load();
    if (signal == 0 || here != breakable_) return;
    breakable_ = Wait::None;
    // A second signal while the run lets go of what it holds ends it at once.
    PutBackOldActions();
    throw ProgramStop{ExitStopped(signal), {}, signal};
}

ProgramStop RunStopped(int signal, const std::string& what) {
    return ProgramStop{ExitStopped(signal),
                       {FailureLine("qsladif", std::string("stopped by ") + SignalName(signal) + ": " + what)},
                       signal};
}

}  // namespace qsl::qsladif
