// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run's way out of the program and into the station's record: the labels
// taken off the sheet with the run's contacts, the document delivered to
// the printer as one job, and the run recorded in one place, its claim
// settled with what the printer did. qslprint and qsladif take the same
// steps:
//
//   rules.alsoTake = [&](const std::vector<adif::Record>& records) {  // under the claim's lock
//       document = TakeLabels(stock, [&](int start) { return stock.Encode(Compose(records, ...), start); });
//       return TakenLabels(document, stock);
//   };
//   Record(claim, Deliver(document, printer, &claim), document, stock);

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "files/failure.h"
#include "journal/journal_run.h"
#include "label_run/label_stock.h"
#include "printer/printer_device.h"

namespace qsl {

// What became of a document at the printer.
struct Delivery {
    // The printer's message when it failed ("Device timeout", "Out of
    // paper", ...): the run stopped there and is not resumed.
    std::optional<Failure> failure;
    std::string reason;  // the printer's side's own words for the failure (CUPS's), or nothing
    std::string device;  // the printer that failed, as a message names it (PrinterDevice::deviceName)
    JobEnd end = JobEnd::Delivered;
    // The job that may still print: still printing when the wait ran out,
    // or left to print by a failure that could not cancel it.
    std::string job;
    // The file of its own that the device kept the document in, to print
    // later (a plain-file LPT1 keeps each page run's PDF), or empty.
    std::string keptFile;
};

// Sends `document` to `printer` as one job, in a few large writes, with the
// printer's own timeouts. `claim`, when given, follows the job from its
// start, so that a job that outlives the program is asked about later. A
// document without a byte (a page run without a label) makes no job. What
// the printer throws but its Failure (a stop from outside) goes on.
Delivery Deliver(const Document& document, PrinterDevice& printer, RunClaim* claim = nullptr);

// A printer's failure as the run reports it: the printer's message,
// reason() its side's own words for it, and device() the printer.
class PrinterFailure : public Failure {
public:
    PrinterFailure(const Failure& failure, std::string reason, std::string device)
        : Failure(failure), reason_(std::move(reason)), device_(std::move(device)) {}
    const std::string& reason() const { return reason_; }
    const std::string& device() const { return device_; }

private:
    std::string reason_;
    std::string device_;
};

// The sheet's next free label, where a run on `stock` starts; 1 on the
// strip, which has none. Throws Failure for a NEXTLABEL.DTA that cannot be
// read.
int NextFreeLabel(const LabelStock& stock);

// The run's document, encoded by `encode` from `start` or else the sheet's
// next free label, with the labels it uses taken off the sheet at once: the
// next free label moves past them before a byte is sent. Called under the
// lock that claims the run's contacts (JournalRun::Rules::alsoTake), so
// that two runs never take the same labels and no stop of a program leaves
// the next free label behind labels that printed. The strip has no labels
// to take. Throws Failure for a NEXTLABEL.DTA that cannot be read or
// written, and what `encode` throws: nothing is sent then.
Document TakeLabels(const LabelStock& stock, const std::function<Document(int start)>& encode,
                    std::optional<int> start = std::nullopt);
// The labels `document` took, as its contacts keep them while a printer's
// job holds them (what JournalRun::Rules::alsoTake gives); empty for a run
// that took none.
std::string TakenLabels(const Document& document, const LabelStock& stock);
// The journal's return of the labels of a job that printed nothing
// (JournalOptions::labelsBack), for the station directory `directory`.
std::function<void(const std::string& labels)> LabelsBack(std::string directory);

// Whose labels a run used: those of the sheet in the station's printer, or
// none of the station's (a run written to a file for later).
enum class SheetUse { StationSheet, None };

// Records the run as the delivery went: a run the printer did not take
// lets its claim go (a job that may still print keeps it) and throws
// PrinterFailure, and with SheetUse::StationSheet the labels it took are
// given back when no run took labels after them (else they stay used: the
// safe side); a run it took is recorded (or left to its open job). Throws
// what the claim throws when its record cannot be written yet.
void Record(RunClaim& claim, const Delivery& delivery, const Document& document, const LabelStock& stock,
            SheetUse sheet = SheetUse::StationSheet);
// A run that sent nothing, stopped before its first byte: its claim goes,
// and with SheetUse::StationSheet its labels go back when no run took labels
// after them. Throws nothing.
void LetGo(RunClaim& claim, const Document& document, const LabelStock& stock, SheetUse sheet = SheetUse::StationSheet);

// The journal's question about a print job (JobFate, by its tag) answered
// from the printer's side, each wait for the CUPS server bounded by `wait`.
AskJob AskPrinter(std::chrono::milliseconds wait);

// Sets the next free label of the station's sheet by hand (a new sheet, or
// one half used), under the journal's lock.
void SetNextFreeLabel(Journal& journal, const LabelStock& stock, int position);

}  // namespace qsl
