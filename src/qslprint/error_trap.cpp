// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslprint/error_trap.h"

#include <array>
#include <string>

#include "screens/first_run_setup.h"
#include "text/color.h"

namespace qsl {

void ErrorTrap::ProfileLoadFailed(TextConsole& console, StationProfile& profile) {
    try {
        FirstRunSetup(console, profile);
    } catch (const Failure& failure) {
        console.FatalStop(failure.what(), kSetupStep);
    }
}

void ErrorTrap::Report(TextConsole& console, const Failure& failure) {
    Screen& screen = console.screen();
    // The menu that follows clears the screen in the current colour, so the
    // message's red background must not stay current.
    const std::uint8_t attribute = screen.attribute();
    screen.Beep();
    console.MoveCursor(25, 1);
    console.SetColor(kWhite, kRed);
    console.WriteText(std::string(failure.what()) + " - press any key");
    console.WaitForKey();
    screen.SetAttribute(attribute);
}

void ErrorTrap::ReportAndGoOn(TextConsole& console, const Failure& failure) {
    Screen& screen = console.screen();
    std::array<Cell, kColumns> row{};
    for (int column = 1; column <= kColumns; ++column)
        row[static_cast<std::size_t>(column - 1)] = screen.At(25, column);
    const int cursorRow = screen.cursorRow();
    const int cursorColumn = screen.cursorColumn();
    Report(console, failure);
    for (int column = 1; column <= kColumns; ++column)
        screen.At(25, column) = row[static_cast<std::size_t>(column - 1)];
    screen.PlaceCursor(cursorRow, cursorColumn);
}

}  // namespace qsl
