// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's frame: start-up with the title, the profile load, the main
// menu and its four choices, the exit confirmation and the farewell.

#include "console/text_console.h"
#include "journal/station_log.h"
#include "printer/printer_device.h"
#include "qslprint/error_trap.h"
#include "sheets/station_pages.h"
#include "station/contact_batch.h"
#include "station/station_profile.h"

namespace qsl {

class Program {
public:
    // The steps a FatalStop names ("... in line 250 of module QSLPRINT ...")
    // when a picture the program cannot do without fails to load. They are
    // fixed, so that a stop message an operator reports points at one place.
    static constexpr int kTitleStep = 250;
    static constexpr int kMenuStep = 310;
    static constexpr int kExitStep = 420;
    static constexpr int kFarewellStep = 450;

    Program(TextConsole& console, PrinterDevice& printer);

    // From start-up to the farewell. Returns on the normal end; a stop
    // (FatalStop, *Break*, a signal) leaves as ProgramStop.
    void Run();

private:
    enum class Visit { BackToMenu, Leave };

    void StartUp();
    // One visit of the main menu: the picture, the choice and what it starts.
    Visit MainMenu();
    // Choice 99: true once the operator confirmed and the farewell is over.
    bool ExitConfirmed();
    void ContactEntryAndPrint();
    void PrintBatch();
    void PrintAlignmentTest();
    // Runs a write of the station's contact files; a failure is shown on
    // row 25 and the program goes on where it was.
    template <typename Write>
    void KeepContacts(Write&& write);
    // Loads a picture whose failure leaves the operator nowhere to go.
    void LoadPictureOrStop(const char* fileName, int step);

    TextConsole& console_;
    PrinterDevice& printer_;
    // The strip printer's column as the 80-column rule counts it, from one
    // run to the next.
    int stripColumn_ = 0;
    StationProfile profile_;
    ContactBatch batch_;
    StationLog stationLog_;
    sheets::StationPages pages_{"."};
    ErrorTrap errorTrap_;
};

}  // namespace qsl
