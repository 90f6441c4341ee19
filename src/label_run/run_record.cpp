// SPDX-License-Identifier: GPL-3.0-or-later
#include "label_run/run_record.h"

#include <utility>

#include "printer/cups_printer.h"
#include "sheets/next_label.h"

namespace qsl {

Delivery Deliver(const Document& document, PrinterDevice& printer, RunClaim* claim) {
    Delivery delivery;
    // An empty document returns the default Delivery: no failure, JobEnd::Delivered and an empty
    // job, so Record goes on to settle the claim through Printed with an empty tag.
    if (document.bytes.empty() && (!document.spool || document.spool->size() == 0)) return delivery;
    // The claim follows the job only while this run sends it.
    struct JobWatch {
        PrinterDevice& printer;
        // Runs on every way out, also for an exception that the catch below does not take. The
        // callback holds a bare pointer to the claim, so left in place it could be called by a
        // later job after that claim is gone.
        ~JobWatch() { printer.SetJobStarted({}); }
    } watch{printer};
    if (claim != nullptr) printer.SetJobStarted([claim](const std::string& tag) { claim->JobStarted(tag); });
    try {
        // A spool wins over `bytes` when a document has one.
        delivery.end = document.spool ? printer.PrintSpooled(*document.spool, document.format, document.media)
                                      : printer.PrintDocument(document.bytes, document.format, document.media);
        if (delivery.end == JobEnd::Queued) delivery.job = printer.jobTag();
        delivery.keptFile = printer.keptFile();
    } catch (const Failure& failure) {
        delivery.failure = failure;
        delivery.reason = printer.failureReason();
        delivery.device = printer.deviceName();
        // This tag decides what Record does with a failure: empty lets the claim and its labels
        // go, anything else keeps the contacts under the job.
        delivery.job = printer.jobTag();
    }
    return delivery;
}

int NextFreeLabel(const LabelStock& stock) {
    if (stock.labelsPerSheet() == 0) return 1;
    return sheets::ReadNextLabel(stock.directory(), stock.setup().stock);
}

Document TakeLabels(const LabelStock& stock, const std::function<Document(int start)>& encode,
                    std::optional<int> start) {
    // Encoding comes before the save, so an `encode` that throws leaves the next free label where
    // it was. A given `start` is used without reading the stored position.
    const Document document = encode(start ? *start : NextFreeLabel(stock));
    if (document.usesLabels) sheets::SaveNextLabel(stock.directory(), stock.setup().stock, document.nextLabel);
    return document;
}

std::string TakenLabels(const Document& document, const LabelStock& stock) {
    if (!document.usesLabels) return {};
    return sheets::TakenLabels(stock.setup().stock, document.startLabel, document.nextLabel);
}

std::function<void(const std::string& labels)> LabelsBack(std::string directory) {
    // The directory is moved into the function, which can therefore outlive the caller's string.
    return [directory = std::move(directory)](const std::string& labels) {
        // A return that fails leaves the labels taken, the safe side:
        // labels go unused, none is printed on twice.
        try {
            sheets::GiveBackLabels(directory, labels);
        } catch (const Failure&) {}
    };
}

void LetGo(RunClaim& claim, const Document& document, const LabelStock& stock, SheetUse sheet) {
    claim.NotPrinted({});
    if (!document.usesLabels || sheet != SheetUse::StationSheet) return;
    try {
        // Taken under the lock so that no other run can take labels while these go back.
        // LabelsBack swallows its own Failure; the outer catch is for one from UnderLock itself.
        claim.UnderLock([&] { LabelsBack(stock.directory())(TakenLabels(document, stock)); });
    } catch (const Failure&) {}
}

void Record(RunClaim& claim, const Delivery& delivery, const Document& document, const LabelStock& stock,
            SheetUse sheet) {
    if (delivery.failure) {
        // Nothing more prints, unless a job that may still print keeps the
        // contacts under its tag.
        if (delivery.job.empty()) LetGo(claim, document, stock, sheet);
        else claim.NotPrinted(delivery.job);
        // Thrown last, once the claim is settled, so a caller that catches it has no claim left to
        // release.
        throw PrinterFailure(*delivery.failure, delivery.reason, delivery.device);
    }
    claim.Printed(delivery.end == JobEnd::Queued ? delivery.job : std::string());
}

AskJob AskPrinter(std::chrono::milliseconds wait) {
    return [wait](const std::string& tag) {
        // Open and Unreachable leave the switch for Undecided: neither tells yet what became of
        // the job.
        switch (AskPrintJob(tag, wait)) {
            case JobState::Completed: return JobFate::Printed;
            case JobState::Failed:
            case JobState::Gone: return JobFate::NothingMore;
            case JobState::Lost: return JobFate::Unknown;
            case JobState::Open:
            case JobState::Unreachable: break;
        }
        return JobFate::Undecided;
    };
}

void SetNextFreeLabel(Journal& journal, const LabelStock& stock, int position) {
    // Named so that the lock is held until the function returns, past the save below.
    const Journal::Session locked = journal.Lock();
    sheets::SaveNextLabel(stock.directory(), stock.setup().stock, position);
}

}  // namespace qsl
