// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the text console needs from the outside world: a way to show the
// screen and wait, for a key or for a counted pause. The real terminal is one
// ConsoleIo; tests use a scripted one.

#include "console/key.h"

namespace qsl {

class Screen;

class ConsoleIo {
public:
    virtual ~ConsoleIo() = default;

    // Brings the display up to date with `screen` (beeps included), then
    // blocks until a key is there and returns it. Keys typed earlier come
    // first, in order.
    virtual Key ReadKey(Screen& screen) = 0;

    // Brings the display up to date, then waits `steps` pause steps without
    // reading a key; keys typed meanwhile stay queued for the next ReadKey.
    virtual void Pause(Screen& screen, int steps) = 0;

    // Drops every key typed so far (the closing sequence of a stop).
    virtual void DiscardKeys() = 0;
};

}  // namespace qsl
