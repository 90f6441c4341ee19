// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program sends the failures it can live with. A failed profile
// read becomes the first-run setup; a failure past it is shown on the bottom
// row and the operator goes back to the main menu, or goes on where he was.
// The failures it cannot live with never reach it: a screen picture that the
// program cannot do without (title, menu, exit, farewell), or a failure in
// the first-run setup, ends the program through FatalStop.

#include <cstddef>
#include <string_view>

#include "console/text_console.h"
#include "files/failure.h"
#include "station/station_profile.h"

namespace qsl {

// What the bottom row shows of a failure, before " - press any key": a
// longer message is shortened to it.
inline constexpr std::string_view kPressAnyKey = " - press any key";
inline constexpr std::size_t kMessageRoom = static_cast<std::size_t>(kColumns) - 1 - kPressAnyKey.size();

class ErrorTrap {
public:
    // The step a FatalStop names for a failure in the first-run setup, fixed
    // as the program's other step numbers are (see Program).
    static constexpr int kSetupStep = 1210;

    // The profile could not be read: run the first-run setup. A failure in
    // the setup ends the program through FatalStop.
    void ProfileLoadFailed(TextConsole& console, StationProfile& profile);

    // A failure past the profile load: beep, the message in white on red at
    // row 25 with " - press any key", and one key. The caller then goes to
    // the start of the main menu.
    void Report(TextConsole& console, const Failure& failure);

    // A failure that abandons nothing (a contact file that could not be
    // written): shown and waited for as Report does, then row 25, the cursor
    // and the colour are put back and the caller goes on where it was.
    void ReportAndGoOn(TextConsole& console, const Failure& failure);
};

}  // namespace qsl
