// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ConsoleIo for tests: keys come from a script, pauses take no time, and a
// script that runs dry ends the run with ScriptEnded instead of blocking.

#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_io.h"
#include "console/screen.h"

namespace qsl::test {

struct ScriptEnded {};

class ScriptedIo : public ConsoleIo {
public:
    // Plain characters, one key each ("\r" is Enter).
    ScriptedIo& Type(std::string_view text) {
        for (unsigned char c : text) keys.push_back(Key::Char(c));
        return *this;
    }
    ScriptedIo& Press(Key key) {
        keys.push_back(key);
        return *this;
    }

    Key ReadKey(Screen& screen) override {
        beeps += screen.TakeBeeps();
        if (keys.empty()) throw ScriptEnded{};
        Key key = keys.front();
        keys.pop_front();
        ++keysRead;
        return key;
    }
    void Pause(Screen& screen, int steps) override {
        beeps += screen.TakeBeeps();
        pausedSteps += steps;
    }
    // The closing sequence of a stop drops what was typed; keys queued with
    // TypeAfterDiscard() are the ones pressed after that.
    void DiscardKeys() override {
        discardedAfterSteps = pausedSteps;
        keys = std::move(keysAfterDiscard);
        keysAfterDiscard.clear();
    }
    ScriptedIo& TypeAfterDiscard(std::string_view text) {
        for (unsigned char c : text) keysAfterDiscard.push_back(Key::Char(c));
        return *this;
    }

    std::deque<Key> keys;
    std::deque<Key> keysAfterDiscard;
    int beeps = 0;
    long pausedSteps = 0;
    int keysRead = 0;
    long discardedAfterSteps = -1;  // the steps paused before the discard
};

// A ScriptedIo that keeps a copy of the screen at every wait for a key and
// at every pause, so that a test can look at what the operator saw then:
// atKeys[n] as the program waited for key n (from 0).
class SnapshotIo : public ScriptedIo {
public:
    Key ReadKey(Screen& screen) override {
        atKeys.push_back(screen);
        return ScriptedIo::ReadKey(screen);
    }
    void Pause(Screen& screen, int steps) override {
        atPauses.emplace_back(screen, steps);
        ScriptedIo::Pause(screen, steps);
    }
    std::vector<Screen> atKeys;
    std::vector<std::pair<Screen, int>> atPauses;
};

}  // namespace qsl::test
