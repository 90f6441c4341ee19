#pragma once
// A ConsoleIo for tests: keys come from a script, pauses take no time, and a
// script that runs dry ends the run with ScriptEnded instead of blocking.

#include <deque>
#include <string_view>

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
};

}  // namespace qsl::test
