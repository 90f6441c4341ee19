// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four operator values as the profile screen shows and asks them. The
// first-run setup and the profile editor share these positions and prompts.

#include <array>
#include <string>
#include <string_view>

#include "console/text_console.h"
#include "station/station_profile.h"

namespace qsl {

struct ProfileField {
    std::string StationProfile::*member;
    std::string_view prompt;
    int promptColumn;  // on row 21
    int row;           // where the value is shown
    int column;
    int shadeWidth;  // the block the editor draws before showing a new value
};

// In the order the screens ask them: callsign, first name, rig, antenna.
inline const std::array<ProfileField, 4> kProfileFields{{
    {&StationProfile::ownCall, "PLEASE ENTER YOUR CALL: ", 23, 7, 29, 6},
    {&StationProfile::firstName, "PLEASE ENTER YOUR FIRST NAME: ", 19, 7, 54, 10},
    {&StationProfile::rigInfo, "PLEASE ENTER YOUR RIG INFO: ", 17, 9, 33, 15},
    {&StationProfile::antennaInfo, "PLEASE ENTER YOUR ANTENNA INFO: ", 11, 11, 32, 22},
}};

inline constexpr int kProfilePromptRow = 21;

// Asks one value at row 21 in yellow. An answer holding a double quote or the
// byte 26 could not be read back from the profile file, so it is refused with
// a beep, the row is wiped and the same question is asked again.
std::string AskProfileValue(TextConsole& console, const ProfileField& field);

// Shows a value at its position in light cyan, ending with a line end.
void ShowProfileValue(TextConsole& console, const ProfileField& field, std::string_view value);

}  // namespace qsl
