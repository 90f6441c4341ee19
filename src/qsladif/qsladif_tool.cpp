// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/qsladif_tool.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <tuple>

#include "adif/text.h"
#include "cli/standard_options.h"
#include "files/failure.h"
#include "files/file_error.h"
#include "files/file_identity.h"
#include "files/file_io.h"
#include "journal/journal_run.h"
#include "journal/station_journal.h"
#include "journal/station_log.h"
#include "label_run/label_printer.h"
#include "printer/cups_printer.h"
#include "printer/printer_device.h"
#include "printer/station_printer.h"
#include "sheets/next_label.h"
#include "sheets/station_pages.h"
#include "station/profile_file.h"
#include "text/cp437.h"

namespace qsl::qsladif {

namespace {

constexpr const char* kUsage =
    "usage: qsladif [options] FILE.adi...\n"
    "Prints a QSL label for each selected contact of the ADIF files (- reads\n"
    "standard input), byte for byte as qslprint prints it, with the phrases of\n"
    "the station's INFO.DTA, to the printer qslprint uses there (LPT1 in the\n"
    "station directory or the CUPS queue it links to, /dev/lp0, /dev/usb/lp0).\n"
    "The printed contacts are added to the station's PRINTED.ADI and leave its\n"
    "PENDING.ADI. A contact that stands in PRINTED.ADI already (the same call,\n"
    "date, band and mode, the time within a minute) is not printed again.\n"
    "\n"
    "  --station DIR       the station directory (default: the current one)\n"
    "  -o FILE             write the printer bytes to FILE instead (- standard\n"
    "                      output); nothing is marked as printed\n"
    "  --mark              with -o: mark the contacts as printed all the same\n"
    "  --since DATE        contacts on or after DATE (2026-12-01, 01-XII-26, ...)\n"
    "  --until DATE        contacts on or before DATE\n"
    "  --call CALL         contacts with CALL; given again, with any of them\n"
    "  --band BAND         contacts on BAND (20m, 70cm, ...)\n"
    "  --mode MODE         contacts in MODE or SUBMODE (SSB, FT8, FT4, ...)\n"
    "  --sent LIST         contacts whose QSL_SENT is one of LIST, by commas:\n"
    "                      Y, N, R, Q, I, and none for a record without it\n"
    "                      (default none,R,Q). N is \"do not send\", but many\n"
    "                      logs write it for \"not sent yet\": --sent N takes those\n"
    "  --all               every contact, whatever its QSL_SENT, and those\n"
    "                      printed already too (as --reprint)\n"
    "  --reprint           also contacts that stand in PRINTED.ADI already;\n"
    "                      they get no second record there\n"
    "  --list              show the selected contacts as a table, with the day\n"
    "                      each printed if it did, and print nothing\n"
    "  --date-format FMT   the date on the label from QSO_DATE: DD, MM, MON,\n"
    "                      ROMAN, YYYY and YY stand for its parts (default\n"
    "                      DD-MON-YYYY: 21-DEC-2026); without it, a contact\n"
    "                      keyed in qslprint shows its date as typed\n"
    "  --sort call|date    by callsign (as a QSL bureau wants them) or by date;\n"
    "                      by default in the order of the logs\n"
    "\n"
    "On sheets or rolls (the stock of the station's qslprint.conf, or --stock)\n"
    "a run is one PDF, which starts at the next free label of the sheet in the\n"
    "printer; that moves on once the printer took the run, unless -o names a\n"
    "file (-o FILE.pdf writes the PDF there by the safe save, - on standard\n"
    "output).\n"
    "  --stock NAME        the labels to print on (\"Avery L7160\", strip)\n"
    "  --start N           the first label used on the first sheet\n"
    "  --offset X,Y        move everything X mm right and Y mm down\n"
    "  --group             one label a station worked, its contacts as a table\n"
    "  --list-stocks       list the stocks known, with their sizes, and leave\n"
    "  --help              show this and leave\n"
    "  --version           show the version and leave\n";

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The station's own files, which no -o may overwrite.
constexpr std::array<std::string_view, 6> kStationFiles = {
    "INFO.DTA", kPendingFile, kPrintedFile, kJournalLockFile, sheets::kSettingsFileName, sheets::kNextLabelFile};

// Reads the input `name` ("-": standard input) piece by piece, each whole
// record to `onRecord`; false when that file was read already under another
// name (its identity is in `read`). A device is refused: it has no end to
// read to. A pipe is read from its first writer until the last one closes
// it, however slowly they write.
std::optional<adif::File> ReadInputOnce(const std::string& name, std::vector<FileIdentity>& read,
                                        const adif::RecordSink& onRecord) {
    const bool standardInput = name == "-";
    // Opened without waiting, so that a device is refused before it is
    // waited for; a pipe stays so, and is waited on as it is read.
    ReadFile file;
    if (!standardInput) file = OpenToRead(name);
    const int fd = standardInput ? STDIN_FILENO : file.handle.get();
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        if (!standardInput && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)))
            throw Failure("a device, not an ADIF file");
        if (std::ranges::find(read, IdentityOf(status)) != read.end()) return std::nullopt;
        read.push_back(IdentityOf(status));
    }
    if (S_ISFIFO(status.st_mode)) {
        // Until a writer comes, a named pipe read without waiting reads as
        // empty: wait for its first bytes, or for a writer that leaves
        // without any.
        pollfd first{fd, POLLIN, 0};
        while (::poll(&first, 1, -1) < 0 && errno == EINTR) {}
        WidenPipe(fd);
    }
    constexpr std::size_t kPiece = 256 << 10;
    return adif::ReadStream([fd](char* buffer, std::size_t size) { return ReadSome(fd, buffer, size); }, onRecord,
                            adif::Start::FileStart, kPiece);
}

// A printer of bytes in memory: the whole run is made before anything is
// sent, so a bad record never leaves half a run on the paper.
class ByteCollector : public PrinterDevice {
public:
    void Send(std::uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
    std::string bytes;
};

// Appends a value as it shows on a terminal: as the label would print it,
// in UTF-8, and padded with blanks to `width` characters (at least one
// blank when it is longer; none with width 0).
void AppendShown(std::string& out, std::string_view value, std::size_t width = 0) {
    std::size_t shown = 0;
    if (std::ranges::all_of(value, [](unsigned char c) { return c >= 0x20 && c < 0x7F; })) {
        out += value;
        shown = value.size();
    } else {
        for (unsigned char c : adif::ToCp437(value)) {
            out += cp437::ToUtf8(c);
            ++shown;
        }
    }
    if (width > 0) out.append(shown < width ? width - shown : 1, ' ');
}

// The values of --sent: "N" or "none,R,Q", in any case.
std::vector<std::string> ParseSent(const std::string& list) {
    std::vector<std::string> values;
    for (std::size_t start = 0;;) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = Upper(list.substr(start, comma - start));
        if (item == "NONE") values.emplace_back();
        else if (item == "Y" || item == "N" || item == "R" || item == "Q" || item == "I") values.push_back(item);
        else throw UsageError("--sent: not a QSL_SENT value: \"" + item + "\" (Y, N, R, Q, I or none)");
        if (comma == list.size()) return values;
        start = comma + 1;
    }
}

// The text of --date-format as the label takes it: in the printer's code
// page, like the values of a log. A control character is refused rather
// than made a blank: ESC or a form feed on a command line is a slip, and the
// printer would obey it.
std::string ParseDateFormat(const std::string& format) {
    if (format.empty()) throw UsageError("--date-format needs a value");
    if (std::ranges::any_of(format, [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        throw UsageError("--date-format: holds a control character, which the printer would obey");
    return adif::ToCp437(format);
}

// The fields of a record that the selection and a row of --list read.
enum Picked : std::size_t {
    kCall,
    kQsoDate,
    kTimeOn,
    kBand,
    kFreq,
    kMode,
    kSubmode,
    kRstSent,
    kQslSent,
    kTyped,
    kPicks
};
constexpr std::array<std::string_view, kPicks> kPickedNames = {"CALL", "QSO_DATE", "TIME_ON",  "BAND",     "FREQ",
                                                               "MODE", "SUBMODE",  "RST_SENT", "QSL_SENT", kTypedCall};
constexpr adif::FieldPicker kPicker{kPickedNames};

// Those fields of one record, found in one pass over its fields.
class PickedFields {
public:
    explicit PickedFields(const adif::RecordView& record) { kPicker.Pick(record, values_); }
    // Quicker for the records of a log, with what the picker learnt of the
    // records before.
    PickedFields(const adif::RecordView& record, adif::FieldPicker::Memo& memo) { kPicker.Pick(record, values_, memo); }
    explicit PickedFields(const adif::Record& record) {
        for (std::size_t at = 0; at < kPicks; ++at) values_.Set(at, record.Find(kPickedNames[at]));
    }
    // The value, or the empty text.
    std::string_view Value(Picked which) const { return values_.Value(which); }
    bool Has(Picked which) const { return values_.Has(which); }

private:
    adif::FieldPicker::Values values_;
};

// The band the record's FREQ lies in, or the empty text.
std::string BandOfFrequency(const PickedFields& record) {
    if (const auto frequency = adif::ParseFrequency(record.Value(kFreq)))
        return adif::BandOf(std::strtod(frequency->c_str(), nullptr));
    return {};
}

// The record's BAND, else the band its FREQ lies in.
std::string BandOfRecord(const PickedFields& record) {
    const std::string_view band = record.Value(kBand);
    return band.empty() ? BandOfFrequency(record) : std::string(band);
}

// How long qsladif waits for a journal that another program holds: longer
// than qslprint, whose operator waits at the screen, since a tool may run
// beside others that print long runs. It says so once it waits.
constexpr std::chrono::seconds kLockWait{30};

// The station's journal as qsladif uses it: a damaged PENDING.ADI that it
// keeps in a rescue copy, and a wait for the lock, are told on standard
// error.
Journal StationJournal(const Options& options, std::ostream& err) {
    JournalOptions journal;
    journal.directory = options.station;
    journal.lockWait = kLockWait;
    journal.waiting = [&err] { err << "qsladif: waiting for the station's journal, in use by another program\n"; };
    journal.askJob = [](const std::string& tag) { return AskPrintJob(tag, std::chrono::seconds(5)); };
    journal.notice = [&err](const std::string& text) { err << "qsladif: warning: " << text << "\n"; };
    return Journal(journal);
}

// A failure of the journal as a line: the file it is about, and the text.
std::string JournalText(const JournalFailure& failure) {
    return (failure.path().empty() ? "" : failure.path() + ": ") + failure.what();
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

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
};

// The run made whole before anything is sent, so a bad record never leaves
// half a run on the paper: the strip's printer bytes, or a PDF of pages.
struct RunDocument {
    std::string bytes;
    DocumentFormat format = DocumentFormat::Raw;
    int nextLabel = 0;  // the sheet's next free label after the run; 0 on the strip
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
    WriteRun(*options.output, MakeRun(records, profile, options, stock, StationStart(options, stock), err), out);
    err << "qsladif: " << Labels(records.size()) << " written\n";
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
    std::vector<JournalRun::Contact> contacts;
    for (const adif::Record& record : selected) contacts.push_back({record, JournalRun::From::Log});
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
        return 0;
    }
    err << "qsladif: " << Labels(count) << (options.output ? " written" : " printed") << "\n";
    return 0;
}
}  // namespace

Options ParseOptions(const std::vector<std::string>& args, int currentYear) {
    Options options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        auto date = [&]() {
            const std::string text = value();
            const std::optional<adif::Date> read = adif::ParseDate(text, currentYear);
            if (!read) throw UsageError(arg + ": not a date: " + text);
            return *read;
        };
        auto flag = [&](bool& which) {
            if (inlineValue) throw UsageError(arg + " takes no value");
            which = true;
        };
        if (arg == "--help" || arg == "-h") flag(options.help);
        else if (arg == "--version") flag(options.version);
        else if (arg == "--all") flag(options.all);
        else if (arg == "--list") flag(options.list);
        else if (arg == "--mark") flag(options.mark);
        else if (arg == "--reprint") flag(options.reprint);
        else if (arg == "--group") flag(options.group);
        else if (arg == "--list-stocks") flag(options.listStocks);
        else if (arg == "--stock") {
            options.stock = value();
            if (options.stock->empty()) throw UsageError("--stock needs a stock's name (--list-stocks)");
        } else if (arg == "--start") {
            const std::string text = value();
            int start = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || start < 1)
                throw UsageError("--start: not the number of a label on the sheet: " + text);
            options.start = start;
        } else if (arg == "--offset") {
            const std::string text = value();
            options.offset = sheets::ParseOffsets(text);
            if (!options.offset) throw UsageError("--offset: not X,Y in mm, each -50 to 50: " + text);
        } else if (arg == "--sort") {
            const std::string order = Lower(value());
            if (order == "call") options.sort = SortOrder::Call;
            else if (order == "date") options.sort = SortOrder::Date;
            else throw UsageError("--sort: call or date, not " + order);
        } else if (arg == "--station") options.station = value();
        else if (arg == "-o" || arg == "--output") options.output = value();
        else if (arg == "--since") options.since = date();
        else if (arg == "--until") options.until = date();
        else if (arg == "--call") options.calls.push_back(Upper(value()));
        else if (arg == "--band") options.band = Lower(value());
        else if (arg == "--mode") options.mode = Upper(value());
        else if (arg == "--sent") options.sent = ParseSent(value());
        else if (arg == "--date-format") {
            options.label.dateFormat = ParseDateFormat(value());
            options.label.reformatDate = true;
        } else {
            throw UsageError("unknown option " + arg + " (qsladif --help lists them)");
        }
    }
    if (options.help || options.version || options.listStocks) return options;
    if (options.files.empty()) throw UsageError("no ADIF file named (qsladif --help)");
    if (options.station.empty()) throw UsageError("--station needs a directory");
    if (options.output && options.output->empty()) throw UsageError("-o needs a file");
    if (options.since && options.until && *options.until < *options.since)
        throw UsageError("--until is before --since");
    if (options.all && options.sent) throw UsageError("--all and --sent: give one of them");
    return options;
}

namespace {

// True when `record` passes --since, --until, --call, --band and --mode.
bool MatchesFilters(const PickedFields& record, const Options& options) {
    if (options.since || options.until) {
        const std::optional<adif::Date> date = adif::ParseAdifDate(record.Value(kQsoDate));
        if (!date) return false;
        if (options.since && *date < *options.since) return false;
        if (options.until && *options.until < *date) return false;
    }
    if (!options.calls.empty() && std::ranges::none_of(options.calls, [&record](const std::string& call) {
            return adif::SameName(record.Value(kCall), call);
        }))
        return false;
    if (!options.band.empty() && !adif::SameName(BandOfRecord(record), options.band)) return false;
    if (!options.mode.empty() && !adif::SameName(record.Value(kMode), options.mode) &&
        !adif::SameName(record.Value(kSubmode), options.mode))
        return false;
    return true;
}

bool SentTaken(std::string_view sent, const Options& options) {
    if (options.all) return true;
    const auto same = [sent](std::string_view value) { return adif::SameName(sent, value); };
    if (options.sent) return std::ranges::any_of(*options.sent, same);
    return std::ranges::any_of(kDefaultSent, same);
}

// A record whose label would show no callsign: no CALL, or a blank one,
// and no callsign as qslprint's operator typed it.
bool LacksCall(const PickedFields& record) {
    const std::string_view call = record.Value(kCall);
    return std::ranges::all_of(call, [](char c) { return c == ' ' || c == '\t'; }) && !record.Has(kTyped);
}

Choice ChoosePicked(const PickedFields& record, const Options& options) {
    if (!MatchesFilters(record, options)) return Choice::LeftOut;
    const std::string_view sent = record.Value(kQslSent);
    if (!SentTaken(sent, options))
        return adif::SameName(sent, "N") && !options.sent ? Choice::LeftOutForN : Choice::LeftOut;
    return LacksCall(record) ? Choice::LeftOutWithoutCall : Choice::Taken;
}

}  // namespace

Choice Choose(const adif::Record& record, const Options& options) {
    return ChoosePicked(PickedFields(record), options);
}

void RefuseOverwrite(const Options& options) {
    if (!options.output || *options.output == "-") return;
    const std::optional<FileIdentity> output = IdentityOfPath(*options.output);
    if (!output) return;
    const std::string refused = "-o " + *options.output + ": ";
    for (const std::string& name : options.files) {
        if ((name == "-" ? IdentityOfDescriptor(STDIN_FILENO) : IdentityOfPath(name)) == output)
            throw UsageError(refused + "is an input file, not overwritten");
    }
    for (std::string_view name : kStationFiles) {
        if (IdentityOfPath(StationPath(options.station, name)) == output)
            throw UsageError(refused + "is the station's " + std::string(name) + ", not overwritten");
    }
}

namespace {

// One column of a row of --list: its value, and the width it is padded to.
struct Column {
    std::string_view value;
    std::size_t width = 0;
};

// The rows of --list as they are made, written in place (without the zero
// fill of a string that grows), until they go to standard output.
class Rows {
public:
    // Room for at least `bytes` more, where the rows end now.
    char* Room(std::size_t bytes) {
        if (capacity_ - size_ < bytes) {
            capacity_ = std::max(size_ + bytes, 2 * capacity_);
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity_);
            if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
            bytes_ = std::move(bigger);
        }
        return bytes_.get() + size_;
    }
    // The rows now end at `end`, in the room given last.
    void End(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }
    void Append(std::string_view text) {
        std::memcpy(Room(text.size()), text.data(), text.size());
        size_ += text.size();
    }
    std::string_view text() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void Clear() { size_ = 0; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};

// Copies `value` to `to`, in a few word moves when it is short, as the
// values of a row are.
[[gnu::always_inline]] inline void CopyValue(char* to, std::string_view value) {
    const char* const from = value.data();
    const std::size_t size = value.size();
    const auto move = [to, from](std::size_t at, auto word) {
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(to + at, &word, sizeof word);
    };
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        move(0, std::uint64_t{});
        move(size - 8, std::uint64_t{});
    } else if (size >= 4) {
        move(0, std::uint32_t{});
        move(size - 4, std::uint32_t{});
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// True when the bytes are printable ASCII alone, eight at a time (the last
// eight may cover bytes looked at already): none below a blank, none from
// DEL on. At least eight bytes.
bool PlainBytes(const char* bytes, std::size_t size) {
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    const auto odd = [](const char* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        // The high bit of a byte below 0x20 (borrowed from), or of a byte
        // of 0x7F or more (itself, or carried into).
        return ((word - kEachByte * 0x20) & ~word) | ((word + kEachByte * (0x80 - 0x7F)) | word);
    };
    std::uint64_t seen = 0;
    for (std::size_t at = 0; at + 8 < size; at += 8) seen |= odd(bytes + at);
    seen |= odd(bytes + size - 8);
    return (seen & kEachByte * 0x80) == 0;
}

// Appends the columns as AppendShown does, and a line end. A row of
// printable ASCII alone, as nearly all are, is made in place: its values
// copied over blanks.
void AppendColumns(Rows& rows, std::span<const Column> columns) {
    constexpr std::size_t kBlanked = 16;  // blanked at the start of each padded column
    std::size_t most = 1;
    for (const Column& column : columns) most += std::max(column.value.size() + 1, column.width);
    char* const start = rows.Room(most + kBlanked);
    char* at = start;
    for (const Column& column : columns) {
        const std::size_t size = column.value.size();
        if (column.width > 0) std::memset(at, ' ', kBlanked);
        CopyValue(at, column.value);
        if (column.width == 0) {
            at += size;
        } else if (size < column.width) {
            if (column.width > kBlanked) std::memset(at + size, ' ', column.width - size);
            at += column.width;
        } else {
            at += size;
            *at++ = ' ';
        }
    }
    if (at - start >= 8 && PlainBytes(start, static_cast<std::size_t>(at - start))) {
        *at++ = '\n';
        rows.End(at);
        return;
    }
    std::string shown;
    for (const Column& column : columns) AppendShown(shown, column.value, column.width);
    shown += '\n';
    rows.Append(shown);
}

// A row of --list, for the fields picked of a record that printed on
// `printed`, if it did.
void AppendPickedRow(Rows& out, const PickedFields& record, const std::optional<adif::Date>& printed) {
    std::string_view date = record.Value(kQsoDate);
    char dashed[10];  // the date as YYYY-MM-DD
    if (adif::ParseAdifDate(date)) {
        // Its eight digits (after any blanks), as they stand.
        const char* const digits = date.data() + date.find_first_of("0123456789");
        std::memcpy(dashed, digits, 4);
        dashed[4] = '-';
        std::memcpy(dashed + 5, digits + 4, 2);
        dashed[7] = '-';
        std::memcpy(dashed + 8, digits + 6, 2);
        date = std::string_view(dashed, sizeof dashed);
    }
    const std::string_view given = record.Value(kBand);
    const std::string fromFrequency = given.empty() ? BandOfFrequency(record) : std::string();
    const std::string_view band = given.empty() ? std::string_view(fromFrequency) : given;
    const std::string_view submode = record.Value(kSubmode);
    std::string printedOn;
    if (printed) printedOn = printed->year > 0 ? FormatDate(*printed, "YYYY-MM-DD") : "yes";
    const std::array<Column, 9> columns = {{{date, 12},
                                            {record.Value(kTimeOn).substr(0, 4), 6},
                                            {record.Value(kCall), 12},
                                            {band, 8},
                                            {record.Value(kFreq), 12},
                                            {submode.empty() ? record.Value(kMode) : submode, 8},
                                            {record.Value(kRstSent), 6},
                                            {record.Value(kQslSent), printedOn.empty() ? 0u : 10u},
                                            {printedOn, 0}}};
    AppendColumns(out, columns);
}

}  // namespace

void AppendListRow(std::string& out, const adif::RecordView& record, const PrintedIndex* printed) {
    Rows row;
    AppendPickedRow(row, PickedFields(record), printed ? printed->Printed(record) : std::nullopt);
    out += row.text();
}

namespace {

// What the selection left out of the logs, and why.
struct LeftOutOfLogs {
    std::size_t forN = 0;         // by the default selection, for their QSL_SENT N alone
    std::size_t withoutCall = 0;  // no callsign to print
};

// Half a record after the last whole one is an append that a crash cut
// short: skipped, with a word. Anything else is a broken file, and so is
// one that holds records but not one whole.
void CheckLog(const adif::File& file, std::size_t whole, const std::string& stage, std::ostream& err) {
    if (file.problems.empty()) return;
    const adif::Problem& first = file.problems.front();
    if (file.stopped) throw Failure(file.problems.back().message);
    if (whole == 0) throw Failure("no whole record in it: " + first.Text());
    if (file.problems.size() == 1 && first.offset >= file.endOfLastRecord) {
        err << "qsladif: " << stage << ": " << first.Text() << " (cut short, skipped)\n";
        return;
    }
    const std::size_t more = file.problems.size() - 1;
    throw Failure(first.Text() + (more > 0 ? " (and " + std::to_string(more) + " more broken records)" : ""));
}

// What a read of the logs hands on of each record the selection takes: the
// record, and the fields that the selection read of it.
using TakenSink = std::function<void(const adif::RecordView&, const PickedFields&)>;

// Reads every log named, as it comes, each record the selection takes to
// `onTaken`. Throws Failure, after the log's name, for a log that cannot be
// read or is broken.
void ReadLogs(const Options& options, std::ostream& err, const TakenSink& onTaken, LeftOutOfLogs& leftOut) {
    std::vector<FileIdentity> read;
    adif::FieldPicker::Memo memo;
    for (const std::string& name : options.files) {
        const std::string stage = name == "-" ? "standard input" : name;
        try {
            std::size_t whole = 0;
            const std::optional<adif::File> file = ReadInputOnce(name, read, [&](const adif::RecordView& record) {
                ++whole;
                const PickedFields picked(record, memo);
                switch (ChoosePicked(picked, options)) {
                    case Choice::Taken: onTaken(record, picked); break;
                    case Choice::LeftOutForN: ++leftOut.forN; break;
                    case Choice::LeftOutWithoutCall: ++leftOut.withoutCall; break;
                    case Choice::LeftOut: break;
                }
            });
            if (file) CheckLog(*file, whole, stage, err);
        } catch (const Failure& failure) {
            throw Failure(stage + ": " + failure.what());
        }
    }
}

void TellLeftOutOfLogs(const LeftOutOfLogs& leftOut, std::ostream& err) {
    if (leftOut.withoutCall > 0)
        err << "qsladif: " << Counted(leftOut.withoutCall, "record", "records") << " without CALL left out\n";
    if (leftOut.forN > 0)
        err << "qsladif: " << Counted(leftOut.forN, "contact", "contacts")
            << " with QSL_SENT N left out (--sent N takes them)\n";
}

// The rows of --list go to standard output in writes of about this much.
constexpr std::size_t kRowsWritten = 1 << 20;

// --list: a row for each contact selected, written as the logs are read,
// with the day each printed (from PRINTED.ADI as it stands).
int ListLogs(const Options& options, std::ostream& out, std::ostream& err) {
    const PrintedIndex printed = StationJournal(options, err).IndexPrinted();
    // The heading comes with the first row, or at the end of a read that
    // went through: a log that cannot be read at all shows nothing.
    Rows rows;
    bool headed = false;
    const auto write = [&out, &rows, &headed] {
        if (!headed) out.write(kListHeading.data(), static_cast<std::streamsize>(kListHeading.size()));
        headed = true;
        out.write(rows.text().data(), static_cast<std::streamsize>(rows.size()));
        rows.Clear();
    };
    LeftOutOfLogs leftOut;
    std::size_t listed = 0;
    try {
        ReadLogs(
            options, err,
            [&](const adif::RecordView& record, const PickedFields& picked) {
                ++listed;
                AppendPickedRow(rows, picked, printed.Printed(record));
                if (rows.size() >= kRowsWritten) write();
            },
            leftOut);
    } catch (const Failure&) {
        if (!rows.empty()) write();
        throw;
    }
    write();
    TellLeftOutOfLogs(leftOut, err);
    if (listed == 0) err << "qsladif: no contact selected (--all takes every record, --sent other QSL_SENT values)\n";
    return EndStandardOutput(out, err, "qsladif");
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

// The command line, read and checked: UsageError for a wrong one, or an
// output that would overwrite an input.
Options ReadCommandLine(const std::vector<std::string>& args) {
    Options options = ParseOptions(args, TodayUtc().year);
    RefuseOverwrite(options);
    return options;
}

// The contacts that the selection takes, every log read whole first so
// that a bad one stops the run before a byte; what it left out is told.
std::vector<adif::Record> SelectContacts(const Options& options, std::ostream& err) {
    std::vector<adif::Record> selected;
    LeftOutOfLogs leftOut;
    ReadLogs(
        options, err,
        [&selected](const adif::RecordView& record, const PickedFields&) { selected.emplace_back(record); }, leftOut);
    TellLeftOutOfLogs(leftOut, err);
    return selected;
}

// The station's INFO.DTA; a failure is told after its name.
StationProfile LoadStationProfile(const Options& options) {
    const std::string path = StationPath(options.station, "INFO.DTA");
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
    RunStock stock{&pages, pages.Prepare(options.stock), options.start.value_or(0)};
    RefuseForStock(options, stock.setup);
    if (options.offset) std::tie(stock.setup.offsetXMm, stock.setup.offsetYMm) = *options.offset;
    return stock;
}

// The labels of the contacts selected: printed and recorded, or written to -o.
int PrintSelected(const Options& options, sheets::StationPages& pages, std::ostream& out, std::ostream& err) {
    std::vector<adif::Record> selected = SelectContacts(options, err);
    if (selected.empty()) {
        err << "qsladif: no contact selected, nothing printed\n";
        return kExitDone;
    }
    const StationProfile profile = LoadStationProfile(options);
    const RunStock stock = PrepareStock(options, pages);
    SortRecords(selected, options.sort);
    if (options.output && !options.mark) return WriteUnmarked(options, selected, profile, stock, out, err);
    return PrintAndRecord(options, selected, profile, stock, out, err);
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Options options = ReadCommandLine(args);
    if (options.help || options.version)
        return AnswerStandardOption(options.help ? StandardOption::Help : StandardOption::Version, kUsage, "qsladif",
                                    out, err);
    sheets::StationPages pages(options.station);
    if (options.listStocks) {
        out << pages.library().ListStocks(pages.templates());
        return EndStandardOutput(out, err, "qsladif");
    }
    if (options.list) return ListLogs(options, out, err);
    return PrintSelected(options, pages, out, err);
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunAtFrontDoor("qsladif", err, [&] {
        try {
            return RunCommand(args, out, err);
        } catch (const JournalFailure& failure) {
            throw Failure(JournalText(failure));
        }
    });
}

}  // namespace qsl::qsladif
