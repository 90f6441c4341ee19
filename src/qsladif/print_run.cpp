// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/print_run.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "cli/standard_options.h"
#include "files/failure.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/station_path.h"
#include "journal/journal_run.h"
#include "journal/station_log.h"
#include "label_run/label_printer.h"
#include "printer/cups_printer.h"
#include "printer/printer_device.h"
#include "printer/station_printer.h"
#include "qsladif/bureau_order.h"
#include "qsladif/card_routes.h"
#include "qsladif/page_labels.h"
#include "qsladif/selection.h"
#include "sheets/next_label.h"
#include "sheets/station_settings.h"
#include "station/profile_file.h"

namespace qsl::qsladif {

namespace {

// How long qsladif waits for a journal that another program holds: longer
// than qslprint, whose operator waits at the screen, since a tool may run
// beside others that print long runs. It says so once it waits.
constexpr std::chrono::seconds kLockWait{30};

}  // namespace

Journal StationJournal(const Options& options, std::ostream& err) {
    JournalOptions journal;
    journal.directory = options.station;
    journal.lockWait = kLockWait;
    journal.waiting = [&err] { err << "qsladif: waiting for the station's journal, in use by another program\n"; };
    journal.askJob = [](const std::string& tag) { return AskPrintJob(tag, std::chrono::seconds(5)); };
    journal.notice = [&err](const std::string& text) { err << "qsladif: warning: " << text << "\n"; };
    return Journal(journal);
}

std::string JournalText(const JournalFailure& failure) {
    return (failure.path().empty() ? "" : failure.path() + ": ") + failure.what();
}

namespace {

// A printer of bytes in memory: the whole run is made before anything is
// sent, so a bad record never leaves half a run on the paper.
class ByteCollector : public PrinterDevice {
public:
    void Send(std::uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
    std::string bytes;
};

// Says which of the selected contacts a run leaves out, and why.
void TellLeftOut(const JournalRun::LeftOut& leftOut, std::ostream& err) {
    if (leftOut.printedAlready > 0)
        err << "qsladif: " << Counted(leftOut.printedAlready, "contact", "contacts")
            << " printed already, left out (--reprint prints them again)\n";
    if (leftOut.twice > 0)
        err << "qsladif: " << Counted(leftOut.twice, "contact stands", "contacts stand") << " twice, printed once\n";
    if (leftOut.inAnotherJob > 0)
        err << "qsladif: " << Counted(leftOut.inAnotherJob, "contact", "contacts")
            << " in a print job that is not over, left out\n";
}

// What a run prints on its station's stock: the setup, and where on the
// first sheet it starts (0: at the station's next free label).
struct RunStock {
    sheets::StationPages* pages = nullptr;
    sheets::StationSetup setup;
    int start = 0;
    const countries::CountryFile* bureau = nullptr;  // --sort bureau: the country file the run is sorted by
};

// The run made whole before anything is sent, so a bad record never leaves
// half a run on the paper: the strip's printer bytes, or a PDF of pages.
struct RunDocument {
    std::string bytes;
    DocumentFormat format = DocumentFormat::Raw;
    int nextLabel = 0;                     // the sheet's next free label after the run; 0 on the strip
    std::vector<std::size_t> labelStarts;  // the record each label starts with
};

RunDocument MakeRun(const std::vector<adif::Record>& records, const StationProfile& profile, const Options& options,
                    const RunStock& stock, int start, std::ostream& err) {
    RunDocument run;
    if (stock.setup.strip) {
        std::vector<StationContact> contacts;
        for (const adif::Record& record : records)
            contacts.push_back({RecordToContact(record, profile, options.label), StationOfRecord(record, profile)});
        ByteCollector collector;
        PrinterPort port(collector);
        PrintLabelRun(port, contacts);
        run.bytes = std::move(collector.bytes);
        for (std::size_t at = 0; at < records.size(); ++at) run.labelStarts.push_back(at);
        return run;
    }
    PageLabels labels =
        options.group ? LabelEachStation(records, profile, options.label) : LabelEach(records, profile, options.label);
    const sheets::PageReport report =
        stock.pages->library().DrawLabels(stock.setup.RunOf(std::move(labels.labels), start), run.bytes);
    for (const std::size_t cut : report.cut) {
        const std::vector<std::size_t>& contacts = labels.contacts[cut];
        err << "qsladif: " << ContactName(records[contacts.front()])
            << (contacts.size() > 1 ? " and " + std::to_string(contacts.size() - 1) + " more" : "")
            << ": a line of the label is cut short to fit " << sheets::StockName(stock.setup.stock) << "\n";
    }
    run.format = DocumentFormat::Pdf;
    run.nextLabel = report.nextPosition;
    for (const std::vector<std::size_t>& contacts : labels.contacts) run.labelStarts.push_back(contacts.front());
    return run;
}

// Writes the run to -o: "-" standard output; a file by the safe save (an
// old file stays whole when that fails); a device or named pipe written
// into.
void WriteRun(const std::string& name, const RunDocument& run, std::ostream& out) {
    if (name == "-") return WriteStandardOutput(out, run.bytes);
    try {
        PutFile(name, run.bytes);
    } catch (const FileFailure& failure) {
        throw Failure(name + ": " + (failure.error() == ENXIO ? "nothing reads from it" : failure.what()));
    }
}

// The next free label of the station's sheet, as a run starts there.
int StationStart(const Options& options, const RunStock& stock) {
    if (stock.setup.strip) return 0;
    return stock.start > 0 ? stock.start : sheets::ReadNextLabel(options.station, stock.setup.stock);
}

std::string Labels(std::size_t count) { return Counted(count, "label", "labels"); }

// A printer failure as a line: the message qslprint shows, and after it
// what CUPS said, when it said anything ("Device unavailable: The printer
// or class does not exist.").
std::string PrinterFailureText(const std::string& message, const std::string& reason) {
    return reason.empty() || reason == message ? message : message + ": " + reason;
}

// The bundles of a run in the bureau's order, told at its end.
void TellRunBundles(const RunStock& stock, const std::vector<adif::Record>& records, const RunDocument& document,
                    std::ostream& err) {
    if (stock.bureau != nullptr) TellBundles(BundlesOf(records, document.labelStarts, *stock.bureau, false), err);
}

// -o without --mark: the bytes of the run that would print, with nothing
// claimed and nothing recorded.
int WriteUnmarked(const Options& options, const std::vector<adif::Record>& selected, const StationProfile& profile,
                  const RunStock& stock, std::ostream& out, std::ostream& err) {
    const PrintedIndex printed = StationJournal(options, err).IndexPrinted();
    LogChoice choice(&printed, options.reprint || options.all);
    JournalRun::LeftOut leftOut;
    std::vector<adif::Record> records;
    for (const adif::Record& record : selected) {
        const LogChoice::Verdict verdict = choice.Look(record);
        if (verdict == LogChoice::Verdict::Twice) ++leftOut.twice;
        else if (verdict == LogChoice::Verdict::PrintedAlready) ++leftOut.printedAlready;
        else records.push_back(record);
    }
    TellLeftOut(leftOut, err);
    if (records.empty()) {
        err << "qsladif: no contact left to print, nothing written\n";
        return 0;
    }
    const RunDocument document = MakeRun(records, profile, options, stock, StationStart(options, stock), err);
    WriteRun(*options.output, document, out);
    err << "qsladif: " << Labels(records.size()) << " written\n";
    TellRunBundles(stock, records, document, err);
    return 0;
}

// A run that prints (or writes with --mark): the contacts are claimed in
// the journal before the first byte, and recorded once they printed.
int PrintAndRecord(const Options& options, const std::vector<adif::Record>& selected, const StationProfile& profile,
                   const RunStock& stock, std::ostream& out, std::ostream& err) {
    Journal journal = StationJournal(options, err);
    JournalRun::Rules rules;
    rules.checkPrinted = true;
    rules.reprint = options.reprint || options.all;
    // Each record says in PRINTED.ADI which way its card went.
    const std::string route = options.routeSent.value_or(sheets::LoadStationSettings(options.station).route);
    std::vector<JournalRun::Contact> contacts;
    for (adif::Record record : selected) {
        record.Set("QSL_SENT_VIA", route);
        contacts.push_back({std::move(record), JournalRun::From::Log});
    }
    std::optional<JournalRun> claimed;
    // The sheet's next free label is read under the lock that claims the run.
    int start = 0;
    std::optional<Failure> startFailure;
    const auto readStart = [&](Journal::Session&) {
        try {
            start = StationStart(options, stock);
        } catch (const Failure& failure) {
            startFailure = failure;
        }
    };
    try {
        // PRINTED.ADI is read before the lock: under it, only what others
        // appended meanwhile.
        PrintedIndex printedAhead = journal.IndexPrinted();
        rules.printedAhead = &printedAhead;
        claimed.emplace(journal, std::move(contacts), rules, readStart);
    } catch (const JournalFailure& failure) {
        throw Failure(JournalText(failure) + ", nothing printed");
    }
    JournalRun& run = *claimed;
    TellLeftOut(run.leftOut(), err);
    if (run.records().empty()) {
        err << "qsladif: no contact left to print, nothing printed\n";
        return 0;
    }
    const std::size_t count = run.records().size();

    JobEnd end = JobEnd::Delivered;
    std::string job;
    std::string reason;  // the printer's own words for a failure
    RunDocument document;
    try {
        if (startFailure) throw *startFailure;
        document = MakeRun(run.records(), profile, options, stock, start, err);
        if (options.output) {
            WriteRun(*options.output, document, out);
        } else {
            StationPrinter printer(StationPrinters(options.station), std::chrono::seconds(20));
            printer.SetJobStarted([&run](const std::string& tag) { run.JobStarted(tag); });
            try {
                // The whole run in one go, the strip's bytes as a page run's:
                // to a device in a few large writes, not a write a byte. Its
                // contacts are recorded once all of it went through.
                end = printer.PrintDocument(document.bytes, document.format);
            } catch (const Failure&) {
                job = printer.jobTag();
                reason = printer.failureReason();
                throw;
            }
            if (end == JobEnd::Queued) job = printer.jobTag();
        }
    } catch (const Failure& failure) {
        // Nothing more prints, unless a job that CUPS may still print
        // keeps the contacts under its tag.
        run.NotPrinted(job);
        throw Failure((options.output ? "" : "printer: ") + PrinterFailureText(failure.what(), reason));
    }
    try {
        run.Printed(end == JobEnd::Queued ? job : std::string());
    } catch (const JournalFailure& failure) {
        throw Failure(Labels(count) + (options.output ? " written" : " printed") +
                      ", not yet recorded: " + JournalText(failure));
    }
    // The printer took the run: the labels it used are gone from the sheet.
    if (document.nextLabel > 0 && !options.output) {
        try {
            if (run.holdsLock()) {
                sheets::SaveNextLabel(options.station, stock.setup.stock, document.nextLabel);
            } else {
                const Journal::Session locked = journal.Lock();
                sheets::SaveNextLabel(options.station, stock.setup.stock, document.nextLabel);
            }
        } catch (const JournalFailure& failure) {
            throw Failure(Labels(count) + " printed, the next free label not kept: " + JournalText(failure));
        } catch (const Failure& failure) {
            throw Failure(Labels(count) + " printed, the next free label not kept: " + failure.what());
        }
    }
    if (end == JobEnd::Queued) {
        err << "qsladif: " << Labels(count) << " sent to " << job
            << ", still printing: recorded as printed once CUPS says they are\n";
    } else {
        err << "qsladif: " << Labels(count) << (options.output ? " written" : " printed") << "\n";
    }
    TellRunBundles(stock, run.records(), document, err);
    return 0;
}
// Refuses the options that the stock cannot take: UsageError.
void RefuseForStock(const Options& options, const sheets::StationSetup& setup) {
    std::string refused;
    if (setup.strip) {
        if (options.group) refused = "--group needs labels on sheets or rolls: the strip prints a label a contact";
        else if (options.start) refused = "--start needs labels on sheets or rolls: the strip has no positions";
        else if (options.offset) refused = "--offset needs labels on sheets or rolls";
    } else if (options.start && *options.start > sheets::LabelsPerPage(setup.stock)) {
        const int labels = sheets::LabelsPerPage(setup.stock);
        refused = "--start " + std::to_string(*options.start) + ": a sheet of " + sheets::StockName(setup.stock) +
                  " has " + std::to_string(labels) + (labels == 1 ? " label" : " labels");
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
RunStock PrepareStock(const Options& options, sheets::StationPages& pages) {
    RunStock stock{&pages, pages.Prepare(options.stock, options.offset), options.start.value_or(0)};
    RefuseForStock(options, stock.setup);
    return stock;
}

}  // namespace

int PrintSelected(const Options& options, sheets::StationPages& pages, std::ostream& out, std::ostream& err) {
    // The country file is read whole before a log is: a bad one stops a
    // bureau run before anything prints.
    std::optional<countries::StationCountries> countries;
    if (options.sort == SortOrder::Bureau) countries = NeedStationCountries(options, "--sort bureau");
    std::vector<adif::Record> selected = SelectContacts(options, err);
    PutInRunOrder(selected, options, countries ? &countries->countries : nullptr, err);
    if (selected.empty()) {
        err << "qsladif: no contact selected, nothing printed\n";
        return kExitDone;
    }
    const StationProfile profile = LoadStationProfile(options);
    RunStock stock = PrepareStock(options, pages);
    if (countries) stock.bureau = &countries->countries;
    if (options.output && !options.mark) return WriteUnmarked(options, selected, profile, stock, out, err);
    return PrintAndRecord(options, selected, profile, stock, out, err);
}

}  // namespace qsl::qsladif
