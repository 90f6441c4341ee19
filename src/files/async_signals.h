// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The asynchronous signals (a stop, a hang-up, Ctrl+C, a resize, ...)
// blocked in the calling thread for as long as an AsyncSignalsBlocked
// lives: a thread started meanwhile inherits them blocked, so that every
// signal from outside goes to the program's own thread, which handles it as
// it always did. Those that a fault raises in the thread that faulted stay
// open.

#include <pthread.h>

#include <csignal>

namespace qsl {

class AsyncSignalsBlocked {
public:
    AsyncSignalsBlocked() {
        sigset_t blocked;
        sigfillset(&blocked);
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&blocked, fault);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &old_);
    }
    ~AsyncSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    AsyncSignalsBlocked(const AsyncSignalsBlocked&) = delete;
    AsyncSignalsBlocked& operator=(const AsyncSignalsBlocked&) = delete;

private:
    sigset_t old_;
};

}  // namespace qsl
