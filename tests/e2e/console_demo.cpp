// SPDX-License-Identifier: GPL-3.0-or-later
// A program of the console alone, for the end-to-end tests: coloured texts
// and glyphs, a text answer at row 17 and a number answer at row 23, their
// echo, and one key at the end. It ends the way qslprint does: the terminal
// restored first, then the last lines of a stop written on the normal screen
// and a stopping signal raised again.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/terminal.h"
#include "console/text_console.h"
#include "files/failure.h"
#include "text/color.h"

namespace {

std::chrono::microseconds StepFromEnvironment() {
    const char* text = std::getenv("QSLPRINT_PAUSE_STEP_US");
    return std::chrono::microseconds(text != nullptr ? std::atol(text) : 1000);
}

// Shows a key as WaitForKey gives it: "65" or "0,59".
std::string KeyCodes(const std::string& key) {
    std::string text;
    for (unsigned char c : key) text += (text.empty() ? "" : ",") + std::to_string(c);
    return text;
}

void RunDemo(qsl::TextConsole& console) {
    console.ClearScreen();
    console.Pause(50);  // keys typed meanwhile are kept for the first answer
    console.SetColor(qsl::kYellow, qsl::kBlack);
    console.MoveCursor(4, 10);
    console.WriteText("CONSOLE DEMO");
    console.SetColor(qsl::Blinking(qsl::kLightRed), qsl::kBlack);
    console.MoveCursor(5, 10);
    console.WriteText("BLINKING");
    console.SetColor(qsl::kBlack, qsl::kLightGrey);
    console.MoveCursor(6, 10);
    console.WriteText("BLACK ON GREY");
    console.SetColor(qsl::kLightCyan, qsl::kBlack);
    console.MoveCursor(7, 10);
    console.WriteText(qsl::ShadeBlock(5) + "\x01\x10\x11\x1b\x7f\xff|");

    console.SetColor(qsl::kLightGreen, qsl::kBlack);
    console.MoveCursor(17, 1);
    const std::string name = console.InputText("NAME", true);
    console.MoveCursor(23, 1);
    const float count = console.InputNumber("COUNT ", false);

    console.SetColor(qsl::kWhite, qsl::kBlack);
    console.MoveCursor(10, 10);
    console.WriteText("NAME=[" + name + "]");
    console.MoveCursor(11, 10);
    char number[32];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(count));
    console.WriteText(std::string("COUNT=[") + number + "]");
    console.MoveCursor(12, 10);
    console.WriteText("PRESS A KEY");
    const std::string key = console.WaitForKey();
    console.MoveCursor(13, 10);
    console.WriteText("KEY=" + KeyCodes(key));
    console.WaitForKey();
}

}  // namespace

int main() {
    if (!qsl::Terminal::StandardStreamsAreTerminals()) {
        std::fputs("console_demo: needs a terminal of at least 80 x 25\n", stderr);
        return 1;
    }
    qsl::ProgramStop stop;
    {
        qsl::Terminal terminal(StepFromEnvironment());
        qsl::TextConsole console(terminal);
        try {
            RunDemo(console);
        } catch (const qsl::ProgramStop& programStop) {
            stop = programStop;
        }
    }
    return qsl::EndAfterStop(stop);
}
