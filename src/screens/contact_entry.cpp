// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/contact_entry.h"

#include <string>
#include <string_view>

#include "picture_names.h"
#include "text/color.h"

namespace qsl {

namespace {

// Every question of the entry screen is asked on this row and the row is
// wiped after each answer.
constexpr int kPromptRow = 17;

// The batch header is asked on the prompt row and echoes on row 8. The
// date is asked further left when a batch starts than when it is changed.
constexpr int kDatePromptColumn = 11;
constexpr int kChangedDatePromptColumn = 13;
constexpr int kFrequencyPromptColumn = 19;
constexpr int kModePromptColumn = 23;
constexpr int kHeaderRow = 8;
constexpr int kDateColumn = 23;
constexpr int kFrequencyColumn = 41;
constexpr int kModeColumn = 55;

// The fields of the contact being keyed, and their shade block widths.
constexpr int kContactRow = 10;
constexpr int kCallsignColumn = 23;
constexpr int kTimeColumn = 40;
constexpr int kReportColumn = 57;
constexpr int kCardRow = 13;
constexpr int kCardColumn = 40;

// The legend of the commands, wiped while a contact is keyed.
constexpr int kLegendRow = 19;
constexpr int kPrintLegendRow = 21;

constexpr std::string_view kDatePrompt = "Please Enter The Date of The QSO (ie 03-III-89): ";
constexpr std::string_view kFrequencyPrompt = "Please Enter The Frequency (MHz): ";
constexpr std::string_view kModePrompt = "Please Enter The Mode of The QSO: ";

void WriteAt(TextConsole& console, int row, int column, std::string_view text) {
    console.MoveCursor(row, column);
    console.WriteText(text);
}

// When the prompt row is wiped after a header answer: still in the yellow of
// the prompt, or once the colour is the light cyan of the echo. The screen
// shows which: the first date of a batch and a changed frequency or mode
// leave a yellow row, the first frequency and mode and a changed date a
// light cyan one.
enum class Wipe { InPromptColor, InEchoColor };

// One header question on the prompt row, in yellow, without "? ", and its
// answer echoed in light cyan on the header row.
std::string AskHeaderValue(TextConsole& console, int promptColumn, std::string_view prompt, int echoColumn, Wipe wipe) {
    console.SetColor(kYellow, kBlack);
    console.MoveCursor(kPromptRow, promptColumn);
    std::string value = console.InputText(prompt, false);
    if (wipe == Wipe::InPromptColor) console.ClearRow(kPromptRow);
    console.SetColor(kLightCyan, kBlack);
    if (wipe == Wipe::InEchoColor) console.ClearRow(kPromptRow);
    WriteAt(console, kHeaderRow, echoColumn, value);
    return value;
}

// The loop over the slots of one batch, from the first slot start to the
// print command or the batch-full prompt.
class EntryLoop {
public:
    EntryLoop(TextConsole& console, ContactBatch& batch, const StationProfile& profile,
              const ConfirmedContact& onConfirmed)
        : console_(console), batch_(batch), profile_(profile), onConfirmed_(onConfirmed) {}

    EntryOutcome Run();

private:
    // The three places the loop comes back to.
    enum class Resume { SlotStart, Legend, CallsignPrompt };
    // What the answer at the callsign prompt stands for.
    enum class Answer { Callsign, ChangeDate, ChangeFrequency, ChangeMode, Print };

    static Answer Classify(const std::string& answer);

    ContactRecord& slot() { return batch_.current(); }

    void StartSlot();
    void DrawLegend();
    Answer AskCallsign();
    void TakeCallsign();
    void AskTime();
    void AskReport();
    std::string AskAboutCallsign(int column, std::string_view before, std::string_view after);
    // Wipes the prompt row and echoes an answer on the contact's row.
    void ShowContactField(int column, std::string_view value);
    void AskCardRequest();
    // The card request of the current slot, with the profile's phrase for it.
    void Choose(CardRequest card);
    // Asks whether the contact is right and marks it; true when accepted.
    bool Confirm();
    void DrawShadeBlocks();
    void ChangeDate();
    void ChangeFrequency();
    void ChangeMode();

    TextConsole& console_;
    ContactBatch& batch_;
    const StationProfile& profile_;
    const ConfirmedContact& onConfirmed_;
};

EntryOutcome EntryLoop::Run() {
    Resume from = Resume::SlotStart;
    for (;;) {
        if (from == Resume::SlotStart) StartSlot();
        if (from != Resume::CallsignPrompt) DrawLegend();
        from = Resume::CallsignPrompt;
        switch (AskCallsign()) {
            case Answer::ChangeDate: ChangeDate(); continue;
            case Answer::ChangeFrequency: ChangeFrequency(); continue;
            case Answer::ChangeMode: ChangeMode(); continue;
            case Answer::Print: return EntryOutcome::PrintLabels;
            case Answer::Callsign: break;
        }
        TakeCallsign();
        AskTime();
        AskReport();
        AskCardRequest();
        if (!Confirm()) {
            from = Resume::Legend;
            continue;
        }
        if (onConfirmed_) onConfirmed_(batch_.slot(batch_.currentSlot - 1));
        if (batch_.currentSlot > ContactBatch::kSlots) return BatchFullPrompt(console_);
        from = Resume::SlotStart;
    }
}

EntryLoop::Answer EntryLoop::Classify(const std::string& answer) {
    if (answer == "D" || answer == "d") return Answer::ChangeDate;
    if (answer == "F" || answer == "f") return Answer::ChangeFrequency;
    if (answer == "M" || answer == "m") return Answer::ChangeMode;
    if (answer == "P" || answer == "p") return Answer::Print;
    return Answer::Callsign;
}

void EntryLoop::StartSlot() {
    slot().date = batch_.header.date;
    slot().frequency = batch_.header.frequency;
    slot().mode = batch_.header.mode;
}

void EntryLoop::DrawLegend() {
    console_.SetColor(kLightGreen, kBlack);
    WriteAt(console_, kLegendRow, 6, "<D> TO CHANGE DATE");
    WriteAt(console_, kLegendRow, 28, "<F> TO CHANGE FREQUENCY");
    WriteAt(console_, kLegendRow, 55, "<M> TO CHANGE MODE");
    console_.SetColor(kLightRed, kBlack);
    WriteAt(console_, kPrintLegendRow, 29, "<P> TO PRINT LABELS");
}

// The answer is stored before it is tested, so a command letter stands in
// the slot's callsign until the prompt is answered again.
EntryLoop::Answer EntryLoop::AskCallsign() {
    console_.SetColor(kYellow, kBlack);
    WriteAt(console_, kPromptRow, 15, "Please Enter The Callsign of Station Worked: ");
    slot().callsign = console_.InputText("", true);
    return Classify(slot().callsign);
}

void EntryLoop::TakeCallsign() {
    console_.ClearRow(kPromptRow);
    console_.SetColor(kLightCyan, kBlack);
    WriteAt(console_, kContactRow, kCallsignColumn, slot().callsign);
    console_.ClearRow(kLegendRow);
    console_.ClearRow(kPrintLegendRow);
}

void EntryLoop::AskTime() {
    slot().time = AskAboutCallsign(12, "Enter The Time (UTC) of Your Contact With ", ": ");
    ShowContactField(kTimeColumn, slot().time);
}

void EntryLoop::AskReport() {
    slot().report = AskAboutCallsign(20, "What Was ", "'s Report: ");
    ShowContactField(kReportColumn, slot().report);
}

// The question is three texts, each placed by the fit rule, so a long
// callsign moves to the next row with the rest of the question; only the
// "? " of the input follows it.
std::string EntryLoop::AskAboutCallsign(int column, std::string_view before, std::string_view after) {
    console_.SetColor(kYellow, kBlack);
    console_.MoveCursor(kPromptRow, column);
    console_.WriteText(before);
    console_.WriteText(slot().callsign);
    console_.WriteText(after);
    return console_.InputText("", true);
}

void EntryLoop::ShowContactField(int column, std::string_view value) {
    console_.SetColor(kLightCyan, kBlack);
    console_.ClearRow(kPromptRow);
    WriteAt(console_, kContactRow, column, value);
}

// P asks the station worked for its card, T thanks it for one received; any
// other key wipes the question and asks it again.
void EntryLoop::AskCardRequest() {
    for (;;) {
        console_.SetColor(kYellow, kBlack);
        WriteAt(console_, kPromptRow, 29, "PLEASE/THANKS QSL (P OR T): ");
        const std::string key = console_.WaitForKey();
        console_.ClearRow(kPromptRow);
        if (key == "P" || key == "p") {
            console_.SetColor(kLightCyan, kBlack);
            WriteAt(console_, kCardRow, kCardColumn, "PLEASE");
            Choose(CardRequest::Please);
            return;
        }
        if (key == "T" || key == "t") {
            console_.SetColor(kLightCyan, kBlack);
            WriteAt(console_, kCardRow, kCardColumn, "THANKS");
            Choose(CardRequest::Thanks);
            return;
        }
    }
}

void EntryLoop::Choose(CardRequest card) {
    slot().card = card;
    slot().closingText = ClosingPhrase(profile_, card);
}

bool EntryLoop::Confirm() {
    console_.SetColor(kYellow, kBlack);
    WriteAt(console_, kPromptRow, 25, "Is Everything Correct (Y/N)? ");
    std::string key;
    do {
        key = console_.WaitForKey();
    } while (key != "Y" && key != "y" && key != "N" && key != "n");
    const bool accepted = key == "Y" || key == "y";
    console_.ClearRow(kPromptRow);
    if (accepted) {
        console_.SetColor(kBlack, kLightGrey);
        DrawShadeBlocks();
        ++batch_.currentSlot;
    } else {
        console_.SetColor(kBlack, kRed);
        DrawShadeBlocks();
    }
    return accepted;
}

// The widths are fixed, whatever was typed: the tail of a longer value stays
// visible beside its block.
void EntryLoop::DrawShadeBlocks() {
    WriteAt(console_, kContactRow, kCallsignColumn, ShadeBlock(6));
    WriteAt(console_, kContactRow, kTimeColumn, ShadeBlock(5));
    WriteAt(console_, kContactRow, kReportColumn, ShadeBlock(2));
    WriteAt(console_, kCardRow, kCardColumn, ShadeBlock(6));
}

// The header commands change the header and the slot being keyed, never a
// confirmed contact, and leave the legend as it is.
void EntryLoop::ChangeDate() {
    console_.ClearRow(kPromptRow);
    batch_.header.date =
        AskHeaderValue(console_, kChangedDatePromptColumn, kDatePrompt, kDateColumn, Wipe::InEchoColor);
    slot().date = batch_.header.date;
}

void EntryLoop::ChangeFrequency() {
    console_.ClearRow(kPromptRow);
    batch_.header.frequency =
        AskHeaderValue(console_, kFrequencyPromptColumn, kFrequencyPrompt, kFrequencyColumn, Wipe::InPromptColor);
    slot().frequency = batch_.header.frequency;
}

void EntryLoop::ChangeMode() {
    console_.ClearRow(kPromptRow);
    batch_.header.mode = AskHeaderValue(console_, kModePromptColumn, kModePrompt, kModeColumn, Wipe::InPromptColor);
    slot().mode = batch_.header.mode;
}

}  // namespace

EntryOutcome ContactEntry(TextConsole& console, ContactBatch& batch, const StationProfile& profile,
                          const ConfirmedContact& onConfirmed) {
    StartBatch(console, batch);
    return EntryLoop(console, batch, profile, onConfirmed).Run();
}

void StartBatch(TextConsole& console, ContactBatch& batch) {
    console.ClearScreen();
    console.LoadScreenImage(pictures::kContactEntry);
    batch.header.date = AskHeaderValue(console, kDatePromptColumn, kDatePrompt, kDateColumn, Wipe::InPromptColor);
    batch.header.frequency =
        AskHeaderValue(console, kFrequencyPromptColumn, kFrequencyPrompt, kFrequencyColumn, Wipe::InEchoColor);
    batch.header.mode = AskHeaderValue(console, kModePromptColumn, kModePrompt, kModeColumn, Wipe::InEchoColor);
    batch.currentSlot = 1;
}

EntryOutcome BatchFullPrompt(TextConsole& console) {
    console.LoadScreenImage(pictures::kBatchFull);
    console.SetColor(kYellow, kBlack);
    console.MoveCursor(20, 33);
    const std::string answer = console.InputText("CONTINUE Y/N ?", false);
    return answer == "N" ? EntryOutcome::MainMenu : EntryOutcome::PrintLabels;
}

}  // namespace qsl
