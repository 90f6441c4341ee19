// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one way to the operator: the screen model plus line input,
// number input, single keys, screen pictures and the stop on an unhandled
// failure. Every screen of the program is written with these operations.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_io.h"
#include "console/screen.h"

namespace qsl {

class TextConsole {
public:
    // Pictures missing from the current directory are read from
    // `pictureDirectory` (none when empty).
    explicit TextConsole(ConsoleIo& io, std::string pictureDirectory = {})
        : io_(io), pictureDirectory_(std::move(pictureDirectory)) {}

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }

    void ClearScreen() { screen_.Clear(); }
    void SetColor(int foreground, int background) { screen_.SetColor(foreground, background); }
    void MoveCursor(int row, int column) { screen_.MoveCursor(row, column); }
    void WriteText(std::string_view text) { screen_.WriteText(text); }
    void WriteLine(std::string_view text) { screen_.WriteLine(text); }
    void ClearRow(int row) { screen_.ClearRow(row); }

    // Copies a screen image file onto the screen (see screen_image.h), from
    // the current directory or else the picture directory.
    void LoadScreenImage(const std::string& fileName);

    // Shows `prompt` (and "? " when asked for), reads one edited line and
    // returns it by the text rules; refused lines are asked again with
    // "Redo from start". Ctrl+C or Ctrl+Break ends the program (*Break*).
    std::string InputText(std::string_view prompt, bool questionMark);
    // As InputText, but the line must hold one number (single precision);
    // one too large to hold is refused with "Overflow" and "Redo from start".
    float InputNumber(std::string_view prompt, bool questionMark);
    // One key without echo: one character, or the character 0 and the scan
    // code. Ctrl+Break is dropped.
    std::string WaitForKey();
    // A counted pause of `steps` steps; keys typed meanwhile are kept.
    void Pause(int steps);

    // Reports an unhandled failure with the number of the failing step, runs
    // the closing sequence and ends the program (throws ProgramStop).
    [[noreturn]] void FatalStop(std::string_view errorText, int step);
    // The stop on Ctrl+C or Ctrl+Break while `typed` is being edited, or,
    // with nothing typed, while the program waits elsewhere (the printer):
    // "*Break*", the closing sequence, the end of the program.
    [[noreturn]] void BreakStop(const std::string& typed = {});

private:
    // Reads one edited line; returns the raw line as typed.
    std::string ReadLine(std::string_view prompt, bool questionMark);
    // The end shared by both stops: "Hit any key to return to system", one
    // key, then ProgramStop carrying `lines` for the normal screen.
    [[noreturn]] void ClosingSequence(std::vector<std::string> lines);

    ConsoleIo& io_;
    std::string pictureDirectory_;
    Screen screen_;
};

}  // namespace qsl
