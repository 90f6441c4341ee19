// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslprint/error_trap.h"

#include <array>
#include <string>
#include <string_view>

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
    // A message longer than the row (a long stock name, say) is shortened
    // to it, so that it neither wraps nor scrolls the screen.
    static constexpr std::string_view kShortened = "...";
    std::string message = failure.what();
    if (message.size() > kMessageRoom) {
        message.resize(message.find_last_not_of(' ', kMessageRoom - kShortened.size() - 1) + 1);
        message += kShortened;
    }
    console.WriteText(message + std::string(kPressAnyKey));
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
