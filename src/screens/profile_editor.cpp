// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/profile_editor.h"

#include "picture_names.h"
#include "screens/profile_screen.h"
#include "station/profile_file.h"
#include "text/color.h"

namespace qsl {

namespace {

// The field a one-letter command changes, or nullptr.
const ProfileField* CommandField(std::string_view answer) {
    static constexpr std::string_view kCommands[] = {"Cc", "Nn", "Rr", "Aa"};
    // kCommands follows the screen's order of fields, so the index matches.
    static_assert(std::size(kCommands) == std::tuple_size_v<decltype(kProfileFields)>);
    // Tested before answer[0] is read: an empty answer has no first character, and a longer one
    // such as "CC" is no command.
    if (answer.size() != 1) return nullptr;
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        // Either case matches: "r" is found in "Rr" at index 2, which gives the rig field. The
        // pointer stays valid because the table has static lifetime.
        if (kCommands[i].find(answer[0]) != std::string_view::npos) return &kProfileFields[i];
    }
    return nullptr;
}

void ChangeValue(TextConsole& console, StationProfile& profile, const ProfileField& field) {
    console.ClearRow(kProfilePromptRow);
    profile.*field.member = AskProfileValue(console, field);
    console.MoveCursor(field.row, field.column);
    console.SetColor(kWhite, kBlack);
    // Drawn only once the new answer is in, and before the value is shown from the same column, so
    // a value shorter than the block leaves the rest of it visible.
    console.WriteText(ShadeBlock(field.shadeWidth));
    console.ClearRow(kProfilePromptRow);
    ShowProfileValue(console, field, profile.*field.member);
}

}  // namespace

void ProfileEditor(TextConsole& console, StationProfile& profile) {
    console.LoadScreenImage(pictures::kProfile);
    console.SetColor(kLightCyan, kBlack);
    for (const ProfileField& field : kProfileFields) {
        console.MoveCursor(field.row, field.column);
        console.WriteText(profile.*field.member);
    }
    for (;;) {
        // Set again on every round, because a changed value leaves the console in light cyan.
        console.SetColor(kYellow, kBlack);
        console.MoveCursor(kProfilePromptRow, 30);
        const std::string answer = console.InputText("ENTER YOUR SELECTION: ", false);
        if (const ProfileField* field = CommandField(answer)) {
            ChangeValue(console, profile, *field);
        } else if (answer == "G" || answer == "g") {
            console.ClearRow(kProfilePromptRow);
            // Changes are made in the caller's profile as they are answered, but reach the file
            // only here.
            SaveProfile(profile);
            return;
        } else {
            console.ClearRow(kProfilePromptRow);
        }
    }
}

}  // namespace qsl
