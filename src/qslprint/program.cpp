// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslprint/program.h"

#include "label_run/compose.h"
#include "label_run/label_stock.h"
#include "label_run/run_record.h"
#include "picture_names.h"
#include "printer/cups_printer.h"
#include "screens/contact_entry.h"
#include "screens/label_alignment.h"
#include "screens/profile_editor.h"
#include "sheets/next_label.h"
#include "sheets/station_settings.h"
#include "station/profile_file.h"
#include "text/color.h"

namespace qsl {

namespace {

constexpr int kTitlePauseSteps = 2500;
constexpr int kFarewellPauseSteps = 1500;
// How long a save waits for the CUPS server's word on a job still open.
constexpr std::chrono::seconds kJobQuestionWait{1};

}  // namespace

Program::Program(TextConsole& console, PrinterDevice& printer)
    : console_(console),
      printer_(printer),
      stationLog_(".", nullptr, TodayUtc, AskPrinter(kJobQuestionWait), LabelsBack(".")) {}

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

namespace {

// The print jobs whose labels may have printed, in a line of the bottom
// row: "Labels 3-4 may have printed (cups:labels:17): qsladif --settle".
std::string UnsettledMessage(const std::vector<UnsettledJob>& jobs) {
    constexpr std::string_view kSettle = " may have printed: qsladif --settle";
    if (jobs.size() > 1) return "Labels of " + std::to_string(jobs.size()) + " print jobs" + std::string(kSettle);
    std::string labels = "Labels";
    if (const std::optional<sheets::TakenRange> range = sheets::ReadTakenLabels(jobs.front().labels)) {
        labels += " " + std::to_string(range->start);
        if (range->next != range->start + 1)
            labels += range->next > range->start ? "-" + std::to_string(range->next - 1) : " on";
    }
    // The job's name where the row has room for it.
    const std::string named = labels + " may have printed (" + JobName(jobs.front().tag) + "): qsladif --settle";
    return named.size() <= kMessageRoom ? named : labels + std::string(kSettle);
}

}  // namespace

// Every confirmed contact is in PENDING.ADI before the next prompt; a run
// that printed moves its contacts on to PRINTED.ADI.
void Program::ContactEntryAndPrint() {
    stationLog_.StartBatch();
    const ConfirmedContact keep = [this](const ContactRecord& contact) {
        KeepContacts([&] { stationLog_.Confirmed(contact, profile_); });
    };
    if (ContactEntry(console_, batch_, profile_, keep) == EntryOutcome::PrintLabels) PrintBatch();
}

// The label run of the batch's contacts so far, less those that another
// program printed or is printing meanwhile, from their records in the
// journal. A journal that another program holds past the wait prints
// nothing (the contacts are safe where they are). The settings are read
// first, so that a line they cannot take stops the run before anything is
// claimed. Each contact goes to PRINTED.ADI with the route of the
// settings. A record that cannot be written yet is shown, and owed.
void Program::PrintBatch() {
    const LabelStock stock = LabelStock::Prepare(pages_);
    const auto encode = [&](const std::vector<adif::Record>& records, int start) {
        LabelOptions options;
        options.design = stock.setup().design;
        // The labels are made as the encoder takes them.
        const ComposedRun labels(records, profile_, options);
        return stock.Encode(ListOf(labels), start, stripColumn_);
    };
    // The labels are taken off the sheet with the contacts, in the same
    // locked step.
    std::optional<Document> document;
    const std::vector<adif::Record>& records = stationLog_.BeginRun(
        batch_.currentSlot - 1,
        [&](const std::vector<adif::Record>& claimed) {
            document = TakeLabels(stock, [&](int start) { return encode(claimed, start); });
            return TakenLabels(*document, stock);
        },
        sheets::LoadStationSettings(pages_.directory()).route);
    // A run without a contact still sends the strip's set-up.
    if (!document) document = encode(records, 1);
    const Delivery delivery = Deliver(*document, printer_, &stationLog_);
    stripColumn_ = document->stripColumn;
    // The printer has had the bytes: the record needs only what the run took.
    std::string().swap(document->bytes);
    try {
        Record(stationLog_, delivery, *document, stock);
    } catch (const PrinterFailure&) {
        throw;
    } catch (const Failure& failure) {
        errorTrap_.ReportAndGoOn(console_, failure);
    }
    // A job of unknown fate waits for the operator: each run says so.
    if (!stationLog_.unsettled().empty())
        errorTrap_.ReportAndGoOn(console_, Failure(UnsettledMessage(stationLog_.unsettled())));
}

// The alignment test on its Y: the strip's grid, or the outline page of the
// station's sheet or roll at the offsets in force.
void Program::PrintAlignmentTest() {
    const Document document = LabelStock::Prepare(pages_).AlignmentTest(stripColumn_);
    const Delivery delivery = Deliver(document, printer_);
    stripColumn_ = document.stripColumn;
    if (delivery.failure) throw *delivery.failure;
}

void Program::LoadPictureOrStop(const char* fileName, int step) {
    try {
        console_.LoadScreenImage(fileName);
    } catch (const Failure& failure) {
        console_.FatalStop(failure.what(), step);
    }
}

}  // namespace qsl
