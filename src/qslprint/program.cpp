// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslprint/program.h"

#include "label_run/label_printer.h"
#include "label_run/label_text.h"
#include "picture_names.h"
#include "printer/cups_printer.h"
#include "screens/contact_entry.h"
#include "screens/label_alignment.h"
#include "screens/profile_editor.h"
#include "sheets/next_label.h"
#include "station/profile_file.h"
#include "text/color.h"

namespace qsl {

namespace {

constexpr int kTitlePauseSteps = 2500;
constexpr int kFarewellPauseSteps = 1500;
// How long a save waits for the CUPS server's word on a job still open.
constexpr std::chrono::seconds kJobQuestionWait{1};

}  // namespace

Program::Program(TextConsole& console, PrinterPort& printer)
    : console_(console),
      printer_(printer),
      stationLog_(".", nullptr, TodayUtc, [](const std::string& tag) { return AskPrintJob(tag, kJobQuestionWait); }) {}

void Program::Run() {
    StartUp();
    for (;;) {
        try {
            if (MainMenu() == Visit::Leave) return;
        } catch (const Failure& failure) {
            errorTrap_.Report(console_, failure);
        }
    }
}

void Program::StartUp() {
    console_.ClearScreen();
    console_.ClearScreen();
    LoadPictureOrStop(pictures::kTitle, kTitleStep);
    console_.Pause(kTitlePauseSteps);
    // Once, at the start: what killed saves of PENDING.ADI left behind, so
    // that no confirm has to list the station directory for it.
    stationLog_.journal().RemoveStaleTemporaries();

    try {
        LoadProfile(profile_);
    } catch (const Failure&) {
        errorTrap_.ProfileLoadFailed(console_, profile_);
    }
}

Program::Visit Program::MainMenu() {
    console_.ClearScreen();
    LoadPictureOrStop(pictures::kMenu, kMenuStep);
    for (;;) {
        console_.MoveCursor(23, 26);
        console_.SetColor(kLightCyan, kBlack);
        const float choice = console_.InputNumber("PLEASE MAKE YOUR SELECTION ", false);
        if (choice == 1.0f) {
            ContactEntryAndPrint();
            return Visit::BackToMenu;
        }
        if (choice == 2.0f) {
            ProfileEditor(console_, profile_);
            return Visit::BackToMenu;
        }
        if (choice == 3.0f) {
            LabelAlignment(console_, [this] { PrintAlignmentTest(); });
            return Visit::BackToMenu;
        }
        if (choice == 99.0f) return ExitConfirmed() ? Visit::Leave : Visit::BackToMenu;
        // No choice: the wiped row and the prompt written anew say so.
        console_.MoveCursor(23, 1);
        console_.WriteText(BlankLine());
    }
}

bool Program::ExitConfirmed() {
    console_.ClearScreen();
    LoadPictureOrStop(pictures::kExit, kExitStep);
    console_.MoveCursor(22, 32);
    console_.SetColor(Blinking(kLightRed), kBlack);
    console_.WriteText("ARE YOU SURE ?? ");
    const std::string key = console_.WaitForKey();
    if (key != "Y" && key != "y") return false;
    stationLog_.LastSave();

    console_.ClearScreen();
    LoadPictureOrStop(pictures::kFarewell, kFarewellStep);
    console_.SetColor(kYellow, kBlack);
    console_.MoveCursor(7, 26);
    console_.WriteText("THANK YOU FOR USING SOFTWARE");
    console_.MoveCursor(9, 39);
    console_.WriteText("BY");
    console_.Pause(kFarewellPauseSteps);
    console_.ClearScreen();
    return true;
}

template <typename Write>
void Program::KeepContacts(Write&& write) {
    try {
        write();
    } catch (const Failure& failure) {
        errorTrap_.ReportAndGoOn(console_, failure);
    }
}

// Every confirmed contact is in PENDING.ADI before the next prompt; a run
// that printed moves its contacts on to PRINTED.ADI.
void Program::ContactEntryAndPrint() {
    stationLog_.StartBatch();
    const ConfirmedContact keep = [this](const ContactRecord& contact) {
        KeepContacts([&] { stationLog_.Confirmed(contact, profile_); });
    };
    if (ContactEntry(console_, batch_, profile_, keep) == EntryOutcome::PrintLabels) PrintBatch();
}

// The label run of slots 1 to currentSlot - 1, less those that another
// program printed or is printing meanwhile. A journal that another program
// holds past the wait prints nothing (the contacts are safe where they are).
// On a page stock the run is one PDF job that starts at the next free label
// of the sheet; the settings are read first, so that a line they cannot
// take stops the run before anything is claimed.
void Program::PrintBatch() {
    const sheets::StationSetup setup = pages_.Prepare();
    const std::vector<int> slots = stationLog_.BeginRun(batch_.currentSlot - 1);

    // The claim follows the printer's job from its start, so that a job
    // that outlives the program is asked about later.
    struct JobWatch {
        PrinterPort& printer;
        ~JobWatch() { printer.SetJobStarted({}); }
    } watch{printer_};
    printer_.SetJobStarted([this](const std::string& tag) { stationLog_.JobStarted(tag); });
    JobEnd end = JobEnd::Delivered;
    int nextLabel = 0;
    try {
        if (setup.strip) {
            end = PrintLabels(printer_, batch_, profile_, slots);
        } else {
            std::vector<sheets::PageLabel> labels;
            for (const int slot : slots) labels.push_back({ComposeLabel(batch_.slot(slot), profile_), {}, {}});
            int start = 1;
            stationLog_.UnderLock([&] { start = sheets::ReadNextLabel(".", setup.stock); });
            std::string pdf;
            const sheets::PageReport report = pages_.library().DrawLabels(setup.RunOf(std::move(labels), start), pdf);
            // A run without a label makes no page and no job.
            if (!pdf.empty()) {
                end = printer_.PrintDocument(pdf, DocumentFormat::Pdf);
                nextLabel = report.nextPosition;
            }
        }
    } catch (const Failure&) {
        stationLog_.RunFailed(printer_.jobTag());
        throw;
    }
    KeepContacts([&] { stationLog_.RunPrinted(end == JobEnd::Queued ? printer_.jobTag() : std::string()); });
    // The printer took the job: the labels it used are gone from the sheet.
    if (nextLabel > 0)
        KeepContacts([&] { stationLog_.UnderLock([&] { sheets::SaveNextLabel(".", setup.stock, nextLabel); }); });
}

// The alignment test on its Y: the strip's grid, or the outline page of the
// station's sheet or roll at the offsets in force.
void Program::PrintAlignmentTest() {
    const sheets::StationSetup setup = pages_.Prepare();
    if (setup.strip) return PrintAlignmentGrid(printer_);
    printer_.PrintDocument(pages_.library().DrawOutline(setup.Outline()), DocumentFormat::Pdf);
}

void Program::LoadPictureOrStop(const char* fileName, int step) {
    try {
        console_.LoadScreenImage(fileName);
    } catch (const Failure& failure) {
        console_.FatalStop(failure.what(), step);
    }
}

}  // namespace qsl
