#pragma once
// The one place failures are raised to. Armed once at start-up, just before
// the profile is read: a failed read becomes the first-run setup. Failures
// raised later are shown on the bottom row and the operator goes back to the
// main menu. A failure while the trap is not armed, or while it handles one,
// ends the program.

#include "console/text_console.h"
#include "core/failure.h"
#include "core/station_profile.h"

namespace qsl {

class ErrorTrap {
public:
    // The step numbers that a FatalStop names for failures the trap cannot handle.
    static constexpr int kSetupStep = 1210;

    void Arm() { armed_ = true; }
    bool armed() const { return armed_; }
    bool handlingFailure() const { return handlingFailure_; }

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

private:
    bool armed_ = false;
    bool handlingFailure_ = false;
};

}  // namespace qsl
