/*
 * Turns confirmed contacts into the text and ESC/P control codes of QSL labels and passes them to
 * a PrinterPort. Each entry point sends the set-up codes once and then prints its labels one after
 * another through the same routine. They differ in how contacts are chosen and in whether they end
 * the job themselves.
 */
#include "labels/label_printer.h"

#include <string_view>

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

void PrintLabel(PrinterPort& printer, const ContactRecord& contact, const StationProfile& profile) {
    // Needs no cancel code, as it ends with the line.
    printer.PrintText(kDoubleWidth);
    printer.PrintText("* *  ");
    printer.PrintText(contact.callsign);
    printer.PrintLine("  * *");

    // Stays on across the following lines until the cancel code at the label's end; without that,
    // the next label would start condensed.
    printer.PrintText(kCondensed);
    printer.PrintText(profile.confirmPhrase);
    printer.PrintText(contact.mode);
    printer.PrintText(profile.contactOnPhrase);
    printer.PrintText(contact.frequency);
    printer.PrintLine(profile.mhzOfPhrase);

    printer.PrintText(contact.date);
    printer.PrintText(profile.atPhrase);
    printer.PrintText(contact.time);
    printer.PrintText(profile.reportPhrase);
    printer.PrintLine(contact.report);

    printer.PrintText("Rig - ");
    printer.PrintText(profile.rigInfo);
    printer.PrintText(" ");
    printer.PrintLine(profile.antennaInfo);

    printer.PrintText(contact.closingText);
    printer.PrintText(profile.firstName);
    printer.PrintText(", ");
    printer.PrintLine(profile.ownCall);

    printer.PrintLine(kCancelCondensed);
}

}  // namespace

JobEnd PrintLabels(PrinterPort& printer, const ContactBatch& batch, const StationProfile& profile) {
    SendSetUp(printer);
    // currentSlot itself is not printed: at 4, slots 1 to 3 are. The second test stops at the last
    // slot when currentSlot is beyond it.
    for (int slot = 1; slot < batch.currentSlot && slot <= ContactBatch::kSlots; ++slot)
        PrintLabel(printer, batch.slot(slot), profile);
    return printer.EndJob();
}

JobEnd PrintLabels(PrinterPort& printer, const ContactBatch& batch, const StationProfile& profile,
                   std::span<const int> slots) {
    SendSetUp(printer);
    // Prints in the order given, with no range check here. An empty list still sends the set-up
    // and ends the job.
    for (int slot : slots) PrintLabel(printer, batch.slot(slot), profile);
    return printer.EndJob();
}

// Does not end the job, so that is left to the caller. Each contact brings its own station
// profile, so one run can mix stations.
void PrintLabelRun(PrinterPort& printer, std::span<const StationContact> contacts) {
    SendSetUp(printer);
    for (const StationContact& each : contacts) PrintLabel(printer, each.contact, each.station);
}

}  // namespace qsl
