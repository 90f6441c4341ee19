// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/profile_screen.h"

#include "text/color.h"

namespace qsl {

namespace {

// Asks for one operator value until the answer can be stored, and paints a value at its field's
// place on the screen. An empty answer holds neither refused character, so it passes the check and
// becomes the value.
bool CanBeStored(std::string_view value) {
    return value.find('"') == std::string_view::npos && value.find('\x1A') == std::string_view::npos;
}

}  // namespace

std::string AskProfileValue(TextConsole& console, const ProfileField& field) {
    for (;;) {
        console.SetColor(kYellow, kBlack);
        console.MoveCursor(kProfilePromptRow, field.promptColumn);
        std::string answer = console.InputText(field.prompt, false);
        if (CanBeStored(answer)) return answer;
        console.screen().Beep();
        console.ClearRow(kProfilePromptRow);
    }
}

// Sets colour and position itself, so callers need not prepare either.
void ShowProfileValue(TextConsole& console, const ProfileField& field, std::string_view value) {
    console.SetColor(kLightCyan, kBlack);
    console.MoveCursor(field.row, field.column);
    console.WriteLine(value);
}

}  // namespace qsl
