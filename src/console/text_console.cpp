// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/text_console.h"

#include <cstdio>
#include <utility>

#include "console/answer_rules.h"
#include "console/line_editor.h"
#include "files/failure.h"

namespace qsl {

namespace {

constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
constexpr int kClosingPauseSteps = 300;

// The location part of a stop message names the failing step twice: in
// decimal, and as the four-digit offset of a fixed segment.
std::string StopMessage(std::string_view errorText, int step) {
    char address[8];
    std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(step) & 0xFFFFu);
    std::string message(errorText);
    message += " in line " + std::to_string(step) + " of module QSLPRINT at address 1000:" + address;
    return message;
}

}  // namespace

std::string TextConsole::ReadLine(std::string_view prompt, bool questionMark) {
    screen_.Put(prompt);
    if (questionMark) screen_.Put("? ");
    LineEditor editor(screen_);
    for (;;) {
        // Each key goes straight to the editor; Editing leaves only the switch, so the loop reads
        // on.
        switch (editor.Feed(io_.ReadKey(screen_))) {
            case LineEditor::Outcome::Editing: break;
            case LineEditor::Outcome::Done:
                screen_.HideCursor();
                screen_.LineEnd();
                return editor.line();
            // Does not return, so no case is needed after it.
            case LineEditor::Outcome::Break: BreakStop(editor.line());
        }
    }
}

std::string TextConsole::InputText(std::string_view prompt, bool questionMark) {
    for (;;) {
        // A refused answer starts over with the whole prompt and an empty editor.
        if (auto text = ParseTextAnswer(ReadLine(prompt, questionMark))) return std::move(*text);
        screen_.LineEnd();
        screen_.WriteText("Redo from start");
        screen_.LineEnd();
    }
}

float TextConsole::InputNumber(std::string_view prompt, bool questionMark) {
    for (;;) {
        const NumberAnswer answer = ParseNumberAnswer(ReadLine(prompt, questionMark));
        if (answer.verdict == NumberVerdict::Accepted) return answer.value;
        // Overflow adds a line of its own, then shares the redo lines below with every other
        // refusal.
        if (answer.verdict == NumberVerdict::Overflow) {
            screen_.LineEnd();
            screen_.WriteText("Overflow");
        }
        screen_.LineEnd();
        screen_.WriteText("Redo from start");
        screen_.LineEnd();
    }
}

std::string TextConsole::WaitForKey() {
    for (;;) {
        const Key key = io_.ReadKey(screen_);
        if (key.isBreak) continue;
        if (key.code != 0) return std::string(1, static_cast<char>(key.code));
        // Length tells the two kinds apart: two characters here, one above. The leading zero would
        // end a C string, so callers must go by size.
        return std::string{'\0', static_cast<char>(key.scan)};
    }
}

void TextConsole::Pause(int steps) { io_.Pause(screen_, steps); }

void TextConsole::FatalStop(std::string_view errorText, int step) {
    screen_.HideCursor();
    screen_.LineEnd();
    std::string message = StopMessage(errorText, step);
    screen_.WriteLine(message);
    ClosingSequence({std::move(message), std::string(kHitAnyKey)});
}

void TextConsole::BreakStop(const std::string& typed) {
    screen_.HideCursor();
    screen_.Put("*Break*");
    // The screen gets only the marker, while the stop's lines carry the typed text too: "12"
    // becomes "12*Break*".
    ClosingSequence({typed + "*Break*", std::string(kHitAnyKey)});
}

void TextConsole::ClosingSequence(std::vector<std::string> lines) {
    screen_.LineEnd();
    screen_.WriteText(kHitAnyKey);
    io_.Pause(screen_, kClosingPauseSteps);
    // Pause keeps keys typed meanwhile, so they are dropped after it; otherwise an earlier
    // keystroke would end the wait at once.
    io_.DiscardKeys();
    io_.ReadKey(screen_);
    screen_.LineEnd();
    throw ProgramStop{0, std::move(lines)};
}

}  // namespace qsl
