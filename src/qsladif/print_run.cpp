// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/print_run.h"

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/standard_options.h"
#include "files/failure.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/station_path.h"
#include "journal/journal_run.h"
#include "label_run/compose.h"
#include "label_run/label_stock.h"
#include "label_run/run_record.h"
#include "printer/cups_printer.h"
#include "printer/printer_device.h"
#include "printer/station_printer.h"
#include "qsladif/address_labels.h"
#include "qsladif/bureau_order.h"
#include "qsladif/card_routes.h"
#include "qsladif/log_marks.h"
#include "qsladif/run_stops.h"
#include "qsladif/selection.h"
#include "qsladif/sort_order.h"
#include "sheets/next_label.h"
#include "sheets/station_settings.h"
#include "station/profile_file.h"

namespace qsl::qsladif {

namespace {

// How long qsladif waits for a journal that another program holds: longer
// than qslprint, whose operator waits at the screen, since a tool may run
// beside others that print long runs. It says so once it waits.
constexpr std::chrono::seconds kLockWait{30};
// How long a run that claims nothing waits for it, to take in what
// WAITING.ADI holds.
constexpr std::chrono::seconds kReadersLockWait{1};
// How long the printer may keep a run waiting, as for qslprint.
constexpr std::chrono::seconds kPrinterWait{20};

}  // namespace

Journal StationJournal(const Options& options, std::ostream& err, RunStops* stops) {
    JournalOptions journal;
    journal.directory = options.station;
    journal.lockWait = kLockWait;
    journal.waiting = [&err] { err << "qsladif: waiting for the station's journal, in use by another program\n"; };
    journal.askJob = AskPrinter(std::chrono::seconds(5));
    if (stops != nullptr) {
        journal.whileWaiting = [stops] { stops->StopIfAsked(RunStops::Wait::Journal); };
        // Once a stop came, no job is asked after any more: the run ends.
        journal.askJob = [stops, ask = std::move(journal.askJob)](const std::string& tag) {
            return stops->signal() != 0 ? JobFate::Undecided : ask(tag);
        };
    }
    journal.labelsBack = LabelsBack(options.station);
    journal.notice = [&err](const std::string& text) { err << "qsladif: warning: " << text << "\n"; };
    return Journal(journal);
}

std::string JournalText(const JournalFailure& failure) {
    return (failure.path().empty() ? "" : failure.path() + ": ") + failure.what();
}

void TakeInWaiting(const Options& options, bool claims, std::ostream& err) {
    try {
        // What only reads waits for the lock no longer than a moment.
        StationJournal(options, err).TakeInWaiting(claims ? std::nullopt : std::optional(kReadersLockWait));
    } catch (const JournalFailure& failure) {
        if (claims) throw Failure(JournalText(failure) + ", nothing printed");
        err << "qsladif: warning: " << JournalText(failure) << ": the contacts of " << kWaitingFile << " are not in "
            << kPendingFile << " yet\n";
    }
}

void TellUnsettled(const std::vector<UnsettledJob>& jobs, std::ostream& err) {
    for (const UnsettledJob& job : jobs) {
        const std::string name = JobName(job.tag);
        err << "qsladif: print job " << name << ": the server no longer knows it, and its labels may have printed:\n";
        std::string contacts;
        for (const adif::Record& record : job.records) contacts += (contacts.empty() ? "" : ", ") + ContactName(record);
        err << "qsladif:   " << contacts << "\n";
        if (!job.labels.empty()) err << "qsladif:   on " << sheets::TakenLabelsText(job.labels) << "\n";
        err << "qsladif:   qsladif --settle " << name << " printed   if they printed: recorded as printed\n"
            << "qsladif:   qsladif --settle " << name << " again     if not: pending again (the labels stay used)\n";
    }
}

void TellUnsettledJobs(const Options& options, std::ostream& err) {
    // A list goes on without the lock: a journal that another program
    // holds is not waited for, and its jobs go untold.
    Journal journal = StationJournal(options, err);
    std::vector<UnsettledJob> jobs;
    try {
        Journal::Session session = journal.Lock(std::chrono::milliseconds(0));
        jobs = session.UnsettledJobs();
    } catch (const JournalFailure&) {
        return;
    }
    TellUnsettled(jobs, err);
}

int SettleJob(const Options& options, std::ostream& err) {
    Journal journal = StationJournal(options, err);
    Journal::Session session = journal.Lock();
    const std::string& asked = *options.settleJob;
    std::vector<std::string> named, all;
    for (const UnsettledJob& job : session.UnsettledJobs()) {
        all.push_back(JobName(job.tag));
        if (job.tag == asked || JobName(job.tag) == asked) named.push_back(job.tag);
    }
    const auto listed = [](const std::vector<std::string>& tags) {
        std::string text;
        for (const std::string& tag : tags) text += (text.empty() ? "" : ", ") + tag;
        return text;
    };
    if (named.empty())
        throw Failure("--settle " + asked + ": no print job of unknown fate has that name" +
                      (all.empty() ? std::string(" (there is none)") : " (" + listed(all) + ")"));
    if (named.size() > 1)
        throw Failure("--settle " + asked + ": names " + std::to_string(named.size()) +
                      " jobs; give the whole tag of one, as PENDING.ADI holds it: " + listed(named));
    const std::size_t contacts = session.SettleUnknownJob(named.front(), options.settlePrinted);
    err << "qsladif: " << JobName(named.front()) << ": " << Counted(contacts, "contact", "contacts")
        << (options.settlePrinted ? " recorded as printed\n" : " pending again, to print on new labels\n");
    return kExitDone;
}

namespace {

// Says which of the selected contacts a run leaves out, and why.
void TellLeftOut(const JournalRun::LeftOut& leftOut, std::ostream& err) {
    if (leftOut.printedAlready > 0)
        err << "qsladif: " << Counted(leftOut.printedAlready, "contact", "contacts")
            << " printed already, left out (--reprint prints them again)\n";
    if (leftOut.twice > 0)
        err << "qsladif: " << Counted(leftOut.twice, "contact stands", "contacts stand") << " twice, printed once\n";
    if (leftOut.unsettled > 0)
        err << "qsladif: " << Counted(leftOut.unsettled, "contact", "contacts")
            << " in a print job of unknown fate, left out (qsladif --settle)\n";
    if (leftOut.inAnotherJob > 0)
        err << "qsladif: " << Counted(leftOut.inAnotherJob, "contact", "contacts")
            << " in a print job that is not over, left out\n";
}

// -o as the run's printer: "-" standard output; a file by the safe save (an
// old file stays whole when that fails); a device or named pipe written
// into.
class OutputFile : public PrinterDevice {
public:
    OutputFile(std::string name, std::ostream& out) : name_(std::move(name)), out_(out) {}
    JobEnd PrintDocument(std::string_view document, DocumentFormat, std::string_view = {}) override {
        return Put([document](const auto& take) { take(document); });
    }
    // A page run's PDF goes out a piece at a time as it is read back.
    JobEnd PrintSpooled(const DocumentSpool& document, DocumentFormat, std::string_view = {}) override {
        return Put([&document](const auto& take) { document.ForEachPiece(take); });
    }

private:
    JobEnd Put(const BytePieces& pieces) {
        try {
            if (name_ == "-") pieces([this](std::string_view piece) { WriteStandardOutput(out_, piece); });
            else PutFile(name_, pieces);
        } catch (const FileFailure& failure) {
            throw Failure(name_ + ": " + (failure.error() == ENXIO ? "nothing reads from it" : failure.what()));
        }
        return JobEnd::Delivered;
    }

    std::string name_;
    std::ostream& out_;
};

// Where a run goes: the file of -o, else the station's printer, whose waits
// call `whileWaiting`.
struct RunPrinter {
    std::optional<OutputFile> file;
    std::optional<StationPrinter> station;
    PrinterDevice& Open(const Options& options, std::ostream& out, std::function<void()> whileWaiting = {}) {
        if (options.output) return file.emplace(*options.output, out);
        return station.emplace(StationPrinters(options.station), kPrinterWait, std::move(whileWaiting));
    }
};

// A run encoded for the stock, and its bundles in the bureau's order.
struct RunDocument {
    Document document;
    std::vector<Bundle> bundles;
};

// The run's labels encoded for the stock, from the first sheet's label
// `start`, in the bundles of `bureau` (the country file the run was sorted
// by) when there is one, with their top labels for --bundles; the labels
// cut short are told.
RunDocument Encoded(const std::vector<adif::Record>& records, const StationProfile& profile, const Options& options,
                    const LabelStock& stock, int start, const countries::CountryFile* bureau, std::ostream& err) {
    LabelOptions label = options.label;
    label.design = stock.setup().design;
    const ComposedRun composed(records, profile, label);
    for (const LabelSet::Note& note : composed.notes())
        err << "qsladif: " << ContactName(records[note.record]) << ": " << note.text << "\n";
    RunDocument run;
    if (bureau != nullptr) run.bundles = BundlesOf(records, composed, *bureau, options.bundles);
    // With a label on top of each bundle the run's labels are held; else
    // each is made as the stock comes to it.
    std::optional<LabelSet> bundled;
    if (options.bundles) bundled = WithBundleLabels(composed.All(), run.bundles);
    run.document = bundled ? stock.Encode(*bundled, start) : stock.Encode(ListOf(composed), start);
    // The records that label `at` of the document shows.
    const auto contactsOf = [&](std::size_t at) {
        return bundled ? std::span<const std::size_t>(bundled->contacts[at]) : composed.Contacts(at);
    };
    for (const std::size_t cut : run.document.cut) {
        const std::span<const std::size_t> contacts = contactsOf(cut);
        if (contacts.empty()) {
            err << "qsladif: a bundle's label is cut short to fit " << sheets::StockName(stock.setup().stock) << "\n";
            continue;
        }
        err << "qsladif: " << ContactName(records[contacts.front()])
            << (contacts.size() > 1 ? " and " + std::to_string(contacts.size() - 1) + " more" : "")
            << ": a line of the label is cut short to fit " << sheets::StockName(stock.setup().stock) << "\n";
    }
    for (const std::size_t longer : run.document.longer) {
        const std::span<const std::size_t> contacts = contactsOf(longer);
        err << "qsladif: " << (contacts.empty() ? "a bundle's label" : ContactName(records[contacts.front()]))
            << ": a line of the label passes 80 columns, so every label after it prints lower on the strip\n";
    }
    return run;
}

// Where a run that takes no label off the station's sheet starts: at
// --start, else at the sheet's next free label.
int StartLabel(const Options& options, const LabelStock& stock) {
    return options.start.value_or(0) > 0 ? *options.start : NextFreeLabel(stock);
}

// The labels a run fills, and the contacts they hold when those are not as
// many (a station's contacts grouped on its label): "27 labels (32 contacts)".
std::string LabelsOf(const Document& document, std::size_t contacts) {
    std::string text = Counted(document.labels, "label", "labels");
    if (contacts != document.labels) text += " (" + Counted(contacts, "contact", "contacts") + ")";
    return text;
}

// A printer failure as a line: the printer named, the message qslprint
// shows, and after it what CUPS said, when it said anything ("printer
// cups:labels: Device unavailable: The printer or class does not exist.").
std::string PrinterFailureText(const PrinterFailure& failure) {
    const std::string message = failure.what();
    const std::string& reason = failure.reason();
    return "printer" + (failure.device().empty() ? std::string() : " " + failure.device()) + ": " +
           (reason.empty() || reason == message ? message : message + ": " + reason);
}

// The records of `selected` that a run would print, as PRINTED.ADI stands
// now, without claiming them, kept in place of the others: what it leaves
// out is told.
std::vector<adif::Record> NotPrintedYet(const Options& options, std::vector<adif::Record> selected, std::ostream& err) {
    const PrintedIndex printed = StationJournal(options, err).IndexPrinted();
    LogChoice choice(&printed, options.reprint || options.all);
    JournalRun::LeftOut leftOut;
    std::size_t kept = 0;
    for (adif::Record& record : selected) {
        const LogChoice::Verdict verdict = choice.Look(record);
        if (verdict == LogChoice::Verdict::Twice) ++leftOut.twice;
        else if (verdict == LogChoice::Verdict::PrintedAlready) ++leftOut.printedAlready;
        else if (&selected[kept++] != &record) selected[kept - 1] = std::move(record);
    }
    selected.resize(kept);
    TellLeftOut(leftOut, err);
    return selected;
}

// -o without --mark: the bytes of the run that would print, with nothing
// claimed and nothing recorded.
int WriteUnmarked(const Options& options, std::vector<adif::Record> selected, const StationProfile& profile,
                  const LabelStock& stock, const countries::CountryFile* bureau, std::ostream& out, std::ostream& err) {
    const std::vector<adif::Record> records = NotPrintedYet(options, std::move(selected), err);
    if (records.empty()) {
        err << "qsladif: no contact left to print, nothing written\n";
        return 0;
    }
    const RunDocument run = Encoded(records, profile, options, stock, StartLabel(options, stock), bureau, err);
    OutputFile output(*options.output, out);
    const Delivery delivery = Deliver(run.document, output);
    if (delivery.failure) throw *delivery.failure;
    err << "qsladif: " << LabelsOf(run.document, records.size()) << " written\n";
    TellBundles(run.bundles, err);
    return 0;
}

// --address: a label an envelope for the cards that a run of QSL labels
// with the same options would print, in their order. No contact is claimed
// or recorded; a run for the station's printer takes its labels off the
// sheet.
int PrintAddresses(const Options& options, std::vector<adif::Record> selected, const LabelStock& stock,
                   const countries::CountryFile* countries, std::ostream& out, std::ostream& err) {
    const std::vector<adif::Record> records = NotPrintedYet(options, std::move(selected), err);
    const Envelopes envelopes = EnvelopesOf(records, countries);
    for (const std::string& call : envelopes.withoutAddress)
        err << "qsladif: " << ShownCall(call) << ": no address, left out\n";
    const char* const done = options.output ? " written" : " printed";
    if (envelopes.envelopes.empty()) {
        err << "qsladif: no address to print, nothing" << done << "\n";
        return 0;
    }
    const LabelSet labels = AddressLabels(envelopes.envelopes);
    const auto encode = [&](int start) { return stock.Encode(labels, start); };
    Document document;
    if (options.output) {
        document = encode(StartLabel(options, stock));
    } else {
        // The labels are taken off the sheet before a byte is sent, under
        // the journal's lock, as a run of QSL labels takes them.
        Journal journal = StationJournal(options, err);
        const Journal::Session locked = journal.Lock();
        document = TakeLabels(stock, encode, options.start);
    }
    for (const std::size_t cut : document.cut)
        err << "qsladif: " << ShownCall(envelopes.envelopes[cut].call) << ": a line of the address is cut short to fit "
            << sheets::StockName(stock.setup().stock) << "\n";
    RunPrinter runPrinter;
    PrinterDevice& printer = runPrinter.Open(options, out);
    const Delivery delivery = Deliver(document, printer);
    if (delivery.failure)
        throw Failure(options.output
                          ? std::string(delivery.failure->what())
                          : PrinterFailureText(PrinterFailure(*delivery.failure, delivery.reason, delivery.device)));
    const std::string printed = Counted(envelopes.envelopes.size(), "address label", "address labels");
    err << "qsladif: " << printed << done << (delivery.keptFile.empty() ? "" : ", kept as " + delivery.keptFile)
        << "\n";
    return 0;
}

// A run that prints (or writes with --mark): the contacts are claimed in
// the journal before the first byte, and recorded once they printed.
// `marks`: where the cards of the loggers' logs are marked sent once their
// labels are recorded as printed; null to mark none.
int PrintAndRecord(const Options& options, std::vector<adif::Record> selected, const StationProfile& profile,
                   const LabelStock& stock, const countries::CountryFile* bureau, LogMarks* marks, std::ostream& out,
                   std::ostream& err) {
    // From the claim on, SIGINT and SIGTERM are answered where the run waits.
    RunStops stops;
    Journal journal = StationJournal(options, err, &stops);
    JournalRun::Rules rules;
    rules.checkPrinted = true;
    rules.reprint = options.reprint || options.all;
    // Each record says in PRINTED.ADI which way its card went.
    rules.sentVia = options.routeSent.value_or(sheets::LoadStationSettings(options.station).route);
    std::vector<JournalRun::Contact> contacts;
    // `selected` outlives the claim, which reads its records where they
    // stand.
    contacts.reserve(selected.size());
    for (const adif::Record& record : selected) contacts.push_back({record, JournalRun::From::Log});
    // The run's labels are taken off the sheet with its contacts, in the
    // same locked step; a run written to a file takes none.
    RunDocument run;
    rules.alsoTake = [&](const std::vector<adif::Record>& records) {
        const auto encode = [&](int start) {
            run = Encoded(records, profile, options, stock, start, bureau, err);
            return run.document;
        };
        // The marks are owed before the first label, so that a run cut
        // short after it printed loses none.
        if (marks != nullptr) marks->Owe(NewMarkRun(), records);
        if (options.output) {
            encode(StartLabel(options, stock));
            return std::string();
        }
        return TakenLabels(TakeLabels(stock, encode, options.start), stock);
    };
    std::optional<JournalRun> claimed;
    try {
        // PRINTED.ADI is read before the lock: under it, only what others
        // appended meanwhile.
        PrintedIndex printedAhead = journal.IndexPrinted();
        rules.printedAhead = &printedAhead;
        claimed.emplace(journal, std::move(contacts), rules);
    } catch (const JournalFailure& failure) {
        // Nothing prints: nothing is owed.
        if (marks != nullptr) marks->DropOwedByRun();
        throw Failure(JournalText(failure) + ", nothing printed");
    } catch (const Failure&) {
        if (marks != nullptr) marks->DropOwedByRun();
        throw;
    } catch (const ProgramStop& stop) {
        // Stopped while it waited for the journal: nothing is claimed.
        if (marks != nullptr) marks->DropOwedByRun();
        throw RunStopped(stop.signal, "nothing printed");
    }
    JournalRun& claim = *claimed;
    TellUnsettled(claim.unsettled(), err);
    TellLeftOut(claim.leftOut(), err);
    if (claim.records().empty()) {
        err << "qsladif: no contact left to print, nothing printed\n";
        return 0;
    }
    const std::size_t count = claim.records().size();
    const char* const done = options.output ? " written" : " printed";
    // A run written to a file takes no labels off the station's sheet.
    const SheetUse sheet = options.output ? SheetUse::None : SheetUse::StationSheet;

    stops.BreakOff(RunStops::Wait::Printer);
    try {
        stops.StopIfAsked(RunStops::Wait::Printer);
    } catch (const ProgramStop& stop) {
        LetGo(claim, run.document, stock, sheet);
        if (marks != nullptr) marks->DropOwedByRun();
        throw RunStopped(stop.signal, "nothing printed");
    }
    RunPrinter runPrinter;
    PrinterDevice& printer = runPrinter.Open(options, out, [&stops] { stops.StopIfAsked(RunStops::Wait::Printer); });
    Delivery delivery;
    try {
        delivery = Deliver(run.document, printer, &claim);
    } catch (const ProgramStop& stop) {
        const std::string job = printer.jobTag();
        if (!job.empty()) {
            // CUPS has the whole job: it is left to print, its contacts
            // pending under it, the marks owed until it is known to have.
            throw RunStopped(stop.signal, LabelsOf(run.document, count) + " sent to " + JobName(job) +
                                              ", left printing: recorded as printed once CUPS says they are");
        }
        // Stopped while the printer took the labels: some may have printed.
        // They stay used on the sheet; the contacts are not recorded.
        claim.NotPrinted({});
        if (marks != nullptr) marks->DropOwedByRun();
        throw RunStopped(stop.signal, LabelsOf(run.document, count) + " cut short on " + printer.deviceName() +
                                          ", not recorded as printed (some may have printed)");
    }
    // The labels are with the printer: the run is recorded, whatever comes.
    stops.BreakOff(RunStops::Wait::None);
    try {
        Record(claim, delivery, run.document, stock, sheet);
    } catch (const PrinterFailure& failure) {
        // Owed still while a job may yet print them.
        if (marks != nullptr && delivery.job.empty()) marks->DropOwedByRun();
        throw Failure(options.output ? std::string(failure.what()) : PrinterFailureText(failure));
    } catch (const JournalFailure& failure) {
        throw Failure(LabelsOf(run.document, count) + done + ", not yet recorded: " + JournalText(failure));
    }
    // Recorded as printed: marked sent in the logs. A job CUPS still prints
    // leaves them owed, for the run that learns it printed.
    if (marks != nullptr && delivery.end != JobEnd::Queued) marks->MakeOwedByRun();
    if (delivery.end == JobEnd::Queued) {
        err << "qsladif: " << LabelsOf(run.document, count) << " sent to " << JobName(delivery.job)
            << ", still printing: recorded as printed once CUPS says they are\n";
    } else {
        err << "qsladif: " << LabelsOf(run.document, count) << done
            << (delivery.keptFile.empty() ? "" : ", kept as " + delivery.keptFile) << "\n";
    }
    TellBundles(run.bundles, err);
    // A stop that came once the labels were with the printer ends the
    // program now: the lines above said what the run left.
    if (stops.signal() != 0) throw ProgramStop{ExitStopped(stops.signal()), {}, stops.signal()};
    return 0;
}
// Refuses the options that the stock cannot take: UsageError.
void RefuseForStock(const Options& options, const LabelStock& stock) {
    const int labels = stock.labelsPerSheet();
    std::string refused;
    if (labels == 0) {
        if (options.label.group)
            refused = "--group needs labels on sheets or rolls: the strip prints a label a contact";
        else if (options.layout == sheets::Layout::Table)
            refused = "--layout table needs labels on sheets or rolls: the strip prints its six lines";
        else if (options.start) refused = "--start needs labels on sheets or rolls: the strip has no positions";
        else if (options.offset) refused = "--offset needs labels on sheets or rolls";
        else if (options.bundles) refused = "--bundles needs labels on sheets or rolls";
        else if (options.address) refused = "--address needs labels on sheets or rolls: the strip is for QSL labels";
    } else if (options.start && *options.start > labels) {
        refused = "--start " + std::to_string(*options.start) + ": a sheet of " +
                  sheets::StockName(stock.setup().stock) + " has " + std::to_string(labels) +
                  (labels == 1 ? " label" : " labels");
    }
    if (!refused.empty()) throw UsageError(refused);
}

// The station's INFO.DTA; a failure is told after its name.
StationProfile LoadStationProfile(const Options& options) {
    const std::string path = StationPath(options.station, kProfileFileName);
    StationProfile profile;
    try {
        LoadProfile(profile, path);
    } catch (const Failure& failure) {
        throw Failure(path + ": " + failure.what());
    }
    return profile;
}

// The stock the run prints on, as the command line shapes it: UsageError
// for an option the stock cannot take.
LabelStock PrepareStock(const Options& options, sheets::StationPages& pages) {
    LabelStock stock = LabelStock::Prepare(pages, options.stock, options.offset, options.layout);
    RefuseForStock(options, stock);
    return stock;
}

}  // namespace

int PrintSelected(const Options& options, sheets::StationPages& pages, std::ostream& out, std::ostream& err) {
    // The country file is read whole before a log is: a bad one stops a
    // bureau run before anything prints.
    std::optional<countries::StationCountries> countries;
    if (options.sort == SortOrder::Bureau) countries = NeedStationCountries(options, "--sort bureau");
    else if (options.address) countries = ShownCountries(options, err);
    const countries::CountryFile* bureau =
        countries && options.sort == SortOrder::Bureau ? &countries->countries : nullptr;
    // Marks that earlier runs owe are made first: their rows are no longer
    // to send.
    LoggerSources logs(options, options.markLog);
    LogMarks marks(options.station, logs, err);
    // A run claims its contacts unless it only writes them out, or prints
    // their envelopes.
    const bool claims = !options.address && (!options.output || options.mark);
    const bool marking = options.markLog && claims;
    const auto printedNow = [&options, &err] { return StationJournal(options, err).IndexPrinted(); };
    if (marking) marks.MakeOwedEarlier(printedNow);
    TakeInWaiting(options, claims, err);
    std::vector<adif::Record> selected = SelectContacts(options, logs, err);
    PutInRunOrder(selected, options, bureau, err);
    if (selected.empty()) {
        err << "qsladif: no contact selected, nothing printed\n";
        return kExitDone;
    }
    const StationProfile profile = LoadStationProfile(options);
    const LabelStock stock = PrepareStock(options, pages);
    if (options.address)
        return PrintAddresses(options, std::move(selected), stock, countries ? &countries->countries : nullptr, out,
                              err);
    // Each run takes the selected records over: a run of any length holds
    // them once.
    if (options.output && !options.mark)
        return WriteUnmarked(options, std::move(selected), profile, stock, bureau, out, err);
    if (!marking) return PrintAndRecord(options, std::move(selected), profile, stock, bureau, nullptr, out, err);
    const int status = PrintAndRecord(options, std::move(selected), profile, stock, bureau, &marks, out, err);
    // The print jobs of earlier runs that the journal learnt had printed:
    // their marks too.
    marks.MakeOwedEarlier(printedNow);
    return status;
}

}  // namespace qsl::qsladif
