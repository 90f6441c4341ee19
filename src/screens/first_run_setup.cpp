// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/first_run_setup.h"

#include "picture_names.h"
#include "screens/profile_screen.h"
#include "station/profile_file.h"

namespace qsl {

void FirstRunSetup(TextConsole& console, StationProfile& profile) {
    SetDefaultPhrases(profile);
    console.LoadScreenImage(pictures::kProfile);
    // The picture's rows 16, 17 and 19 hold the editor's command help, which
    // means nothing yet: wiped in whatever colour is current.
    console.ClearRow(16);
    console.ClearRow(17);
    console.ClearRow(19);
    for (const ProfileField& field : kProfileFields) {
        console.ClearRow(kProfilePromptRow);
        profile.*field.member = AskProfileValue(console, field);
        console.ClearRow(kProfilePromptRow);
        ShowProfileValue(console, field, profile.*field.member);
    }
    console.ClearRow(kProfilePromptRow);
    SaveProfile(profile);
}

}  // namespace qsl
