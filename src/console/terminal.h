// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real terminal behind the console: raw mode and the alternate screen
// for as long as a Terminal lives, the screen drawn through the renderer,
// keys read through the key decoder, and the signals a terminal program
// meets (Break, stops from outside, hang-up, resize, suspend, crashes).

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "console/console_io.h"
#include "console/key_decoder.h"
#include "console/renderer.h"

namespace qsl {

class Terminal : public ConsoleIo {
public:
    // Takes the terminal into raw mode and onto the alternate screen (with
    // autowrap off and the cursor hidden) and installs the signal handlers.
    // Draws through an open file of its own on the terminal of `outputFd`,
    // which does not block; the file behind `outputFd`, which the shell
    // shares, keeps its flags. `pauseStep` is the length of one step of a
    // counted pause. Only one Terminal may exist at a time: the signal
    // handlers are process-wide.
    explicit Terminal(std::chrono::microseconds pauseStep, int inputFd = STDIN_FILENO, int outputFd = STDOUT_FILENO);
    // Gives the terminal back as it was found and the signals their old handling.
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // SIGTERM, SIGHUP, SIGQUIT and the end of the terminal make these throw
    // ProgramStop with the signal; SIGINT arrives as Key::Break().
    Key ReadKey(Screen& screen) override;
    void Pause(Screen& screen, int steps) override;
    void DiscardKeys() override;

    // Takes the signals that arrived meanwhile, as a key wait would: for
    // whoever waits long elsewhere (the printer). A stop from outside throws
    // ProgramStop; Ctrl+Break is queued as a key.
    void HandlePendingSignals();
    // Whether a Ctrl+Break waits among the keys not read yet.
    bool BreakWaiting() const;

    // Whether standard input and standard output are both terminals.
    static bool StandardStreamsAreTerminals();

    // The line shown instead of the screen while the terminal is too small.
    static constexpr std::string_view kSizeNotice = "Please make the terminal at least 80 x 25";

private:
    using Clock = std::chrono::steady_clock;

    // Draws the screen in one write; while the terminal is smaller than
    // 80 x 25 it shows the size notice and waits (keys stay queued).
    void Present(Screen& screen);
    // Waits for input or a signal, at most until `until`, and handles it.
    void WaitForEvents(std::optional<Clock::time_point> until);
    void ReadInput();
    void HandleSignal(int signal);
    void TakeDecodedKeys();
    void EnterRawMode();
    void RestoreTerminal();
    // Restores the terminal and the signals' old handling.
    void Release();
    bool LargeEnough() const;
    void ShowSizeNotice();
    // Writes everything; a terminal that is gone ends the program as SIGHUP.
    void WriteAll(std::string_view bytes);
    // Waits until the terminal takes output again; a stop from outside
    // meanwhile ends the program, other signals are held for later.
    void WaitForOutput();
    // Stops the process, unless a continue came after the latest stop.
    static void StopUnlessContinued();
    [[noreturn]] static void StopBySignal(int signal);

    int input_;
    int output_;  // the terminal's open file of its own, or the one handed in when none opens
    std::chrono::microseconds pauseStep_;
    termios saved_{};
    KeyDecoder decoder_;
    std::deque<Key> keys_;
    std::vector<int> heldSignals_;  // arrived while output waited
    TerminalFrame shown_;
    bool sizeChecked_ = false;  // false after a resize: look at the size again
    bool tooSmall_ = false;
    bool onAlternateScreen_ = false;  // entered and not given back since
};

struct ProgramStop;

// The end of a program whose Terminal has restored the screen: the last
// lines of `stop` written again on the normal screen, as glyphs (no byte of a
// typed answer may reach the terminal as a control byte), then the signal
// that ended it raised again; the exit status for main when none did.
int EndAfterStop(const ProgramStop& stop);

}  // namespace qsl
