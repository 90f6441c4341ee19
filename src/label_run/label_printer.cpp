// SPDX-License-Identifier: GPL-3.0-or-later
#include "label_run/label_printer.h"

#include <string_view>
#include <vector>

#include "label_run/label_text.h"

namespace qsl {

namespace {

// ESC/P control bytes, each sent as an item of its own.
constexpr std::string_view kEsc = "\x1B";
constexpr std::string_view kDoubleWidth = "\x0E";      // SO: double width for one line
constexpr std::string_view kCondensed = "\x0F";        // SI: condensed until cancelled
constexpr std::string_view kCancelCondensed = "\x12";  // DC2

void SendSetUp(PrinterPort& printer) {
    // ESC "x" "1" (letter quality) and ESC "~" "1", one byte an item.
    for (std::string_view item :
         {kEsc, std::string_view("x"), std::string_view("1"), kEsc, std::string_view("~"), std::string_view("1")})
        printer.PrintText(item);
}

// The label's lines as the strip prints them: the heading double width, the
// lines after it condensed, each piece of a line an item of its own; then a
// sixth line that only cancels condensed printing, so that the next label
// starts in normal width.
void PrintStripLabel(PrinterPort& printer, const LabelText& label) {
    bool condensed = false;
    for (const LabelLine& line : label.lines) {
        if (line.style == LineStyle::Heading) {
            printer.PrintText(kDoubleWidth);
        } else if (!condensed) {
            printer.PrintText(kCondensed);
            condensed = true;
        }
        const std::vector<std::string_view> pieces = line.Pieces();
        for (std::size_t at = 0; at + 1 < pieces.size(); ++at) printer.PrintText(pieces[at]);
        printer.PrintLine(pieces.back());
    }
    printer.PrintLine(kCancelCondensed);
}

void PrintLabel(PrinterPort& printer, const ContactRecord& contact, const StationProfile& profile) {
    PrintStripLabel(printer, ComposeLabel(contact, profile));
}

}  // namespace

JobEnd PrintLabels(PrinterPort& printer, const ContactBatch& batch, const StationProfile& profile) {
    SendSetUp(printer);
    for (int slot = 1; slot < batch.currentSlot && slot <= ContactBatch::kSlots; ++slot)
        PrintLabel(printer, batch.slot(slot), profile);
    return printer.EndJob();
}

JobEnd PrintLabels(PrinterPort& printer, const ContactBatch& batch, const StationProfile& profile,
                   std::span<const int> slots) {
    SendSetUp(printer);
    for (int slot : slots) PrintLabel(printer, batch.slot(slot), profile);
    return printer.EndJob();
}

void PrintLabelRun(PrinterPort& printer, std::span<const StationContact> contacts) {
    SendSetUp(printer);
    for (const StationContact& each : contacts) PrintLabel(printer, each.contact, each.station);
}

}  // namespace qsl
