/*
 * Turns ADIF logs into QSL labels on the command line: Run parses the options, reads the inputs
 * and keeps the records that Choose takes, then lists them, writes them or prints them. Options
 * and the stock's setup are passed down as const references, and MakeRun builds the whole run in
 * memory for both ways out. WriteUnmarked only reads the journal, while PrintAndRecord claims the
 * contacts, prints, records them and then moves the sheet's next free label on, in that order.
 * Exit status 2 stands for a wrong command line or an option the stock cannot take, 1 for a run
 * that failed, 0 for the rest.
 */
#include "qsladif_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <tuple>

#include "adif/text.h"
#include "console/cp437.h"
#include "core/failure.h"
#include "core/file_error.h"
#include "core/file_handle.h"
#include "core/file_identity.h"
#include "core/safe_file.h"
#include "labels/cups_printer.h"
#include "labels/label_printer.h"
#include "labels/printer_device.h"
#include "labels/station_printer.h"
#include "logging/journal_run.h"
#include "logging/station_journal.h"
#include "logging/station_log.h"
#include "profile/profile_file.h"
#include "sheets/next_label.h"
#include "sheets/station_pages.h"
#include "shell/standard_options.h"

namespace qsl::qsladif {

namespace {

// The text repeats defaults that the code keeps elsewhere, such as kDefaultSent, the label's date
// format and the sort order, so a change to one of them has to be made here too.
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
    "  --call CALL         contacts with CALL\n"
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

// The cast to unsigned char matters in both case helpers: std::tolower and std::toupper are
// undefined for a negative char, which a letter beyond ASCII is where char is signed.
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

// The bytes of `fd` to its end. A stream that runs on without a tag for
// longer than any ADIF file can (/dev/zero behind a pipe) is not read on.
std::string ReadToEnd(int fd, const struct stat& status) {
    // The size from fstat only saves reallocations: the loop reads until read() gives 0, so a file
    // that grows or shrinks meanwhile is still taken to its real end.
    std::string bytes;
    if (S_ISREG(status.st_mode)) bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::size_t sinceTag = 0;
    char block[65536];
    for (;;) {
        const ssize_t count = ::read(fd, block, sizeof block);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) ThrowFileError(errno);
        if (count == 0) return bytes;
        const std::string_view got(block, static_cast<std::size_t>(count));
        const std::size_t lastTag = got.rfind('<');
        // Counts the bytes after the last '<' and carries the count over blocks without one. A
        // block of 10 bytes with its last '<' at index 7 leaves 2; if the next 65536 bytes hold
        // none, the count is 65538.
        sinceTag = lastTag == std::string_view::npos ? sinceTag + got.size() : got.size() - lastTag - 1;
        // Checked before the append, so the block that crosses the limit is not kept and memory
        // stays bounded however long the stream is. The shift by 20 turns bytes into MiB for the
        // message.
        if (sinceTag > adif::kMaxRunWithoutTag)
            throw Failure("more than " + std::to_string(adif::kMaxRunWithoutTag >> 20) +
                          " MiB without a tag, not an ADIF file");
        bytes.append(got);
    }
}

// The bytes of the input `name` ("-": standard input), or nothing when that
// file was read already under another name (its identity is in `read`). A
// device is refused: it has no end to read to. A named pipe is read from its
// first writer until the last one closes it.
std::optional<std::string> ReadInputOnce(const std::string& name, std::vector<FileIdentity>& read) {
    // Standard input is used through its own descriptor and is not handed to the FileHandle, which
    // gets -1 then. The device check, the pipe wait and the flag change below are skipped for it
    // too, so "-" also works at a terminal.
    const bool standardInput = name == "-";
    // Opened without waiting, so that a device is refused before it is waited for.
    FileHandle file(standardInput ? -1 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!standardInput && file.get() < 0) ThrowFileError(errno);
    const int fd = standardInput ? STDIN_FILENO : file.get();
    struct stat status {};
    // When fstat fails, status stays all zero: the input then counts as neither device nor pipe,
    // no identity is kept for it, and reading goes ahead and meets its own error if there is one.
    if (::fstat(fd, &status) == 0) {
        if (!standardInput && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)))
            throw Failure("a device, not an ADIF file");
        // Compared by identity and not by name, so a log named as "log.adi" and again as
        // "./log.adi" is read once. Run skips a name that gives nothing here without a word.
        if (std::ranges::find(read, IdentityOf(status)) != read.end()) return std::nullopt;
        read.push_back(IdentityOf(status));
    }
    if (!standardInput && S_ISFIFO(status.st_mode)) {
        // Until a writer comes, a named pipe reads as empty: wait for its
        // first bytes, or for a writer that leaves without any.
        pollfd first{fd, POLLIN, 0};
        while (::poll(&first, 1, -1) < 0 && errno == EINTR) {}
    }
    // Back to blocking reads before ReadToEnd: on a pipe whose writer is only slow, a non-blocking
    // read would fail with EAGAIN, which ReadToEnd reports as a file error.
    if (!standardInput) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return ReadToEnd(fd, status);
}

// A printer of bytes in memory: the whole run is made before anything is
// sent, so a bad record never leaves half a run on the paper.
class ByteCollector : public PrinterDevice {
public:
    void Send(std::uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
    std::string bytes;
};

// Writes the bytes in place, emptying an old file at the open. A failure after that leaves the
// output incomplete, which is why WriteRun sends a PDF for a plain file another way and
// RefuseOverwrite has to run earlier.
void WriteOutput(const std::string& name, std::string_view bytes, std::ostream& out) {
    if (name == "-") return WriteStandardOutput(out, bytes);
    // Not blocking at the open: a named pipe that nothing reads is refused
    // instead of waited for.
    FileHandle file(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
    // Opening a named pipe for writing without blocking fails with ENXIO when no reader has it
    // open. It gets its own message because the system's text for ENXIO speaks of a device.
    if (file.get() < 0 && errno == ENXIO) throw Failure(name + ": nothing reads from it");
    if (file.get() < 0) throw Failure(name + ": " + FileErrorText(errno));
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    // write() may take only part of the bytes, so the rest is offered again until nothing is left.
    // A call that takes 0 bytes sets no errno; it is told as a full disk instead of being tried
    // for ever.
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw Failure(name + ": " + FileErrorText(written < 0 ? errno : ENOSPC));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // Close is checked as well, since some file systems report a failed write only there.
    if (file.Close() != 0) throw Failure(name + ": " + FileErrorText(errno));
}

// Shows a value on a terminal: as the label would print it, in UTF-8.
std::string Shown(const std::string& value) {
    // Goes through code page 437 first, so a log value in UTF-8 or ISO 8859-1 comes out the same,
    // and what the label cannot show is seen in the table as its replacement.
    std::string out;
    for (unsigned char c : adif::ToCp437(value)) out += cp437::ToUtf8(c);
    return out;
}

// Counts characters and not bytes: UTF-8 continuation bytes (10xxxxxx) are left out, so 0xC3 0xA9
// counts as one. A text that fills or passes the width still gets one blank, which shifts the rest
// of the row but keeps the columns apart.
std::string Padded(const std::string& text, std::size_t width) {
    std::size_t shown = 0;
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    return text + std::string(shown < width ? width - shown : 1, ' ');
}

// The values of --sent: "N" or "none,R,Q", in any case.
std::vector<std::string> ParseSent(const std::string& list) {
    // Splits at each comma, and the end of the list closes the last item. "N," gives "N" and then
    // an empty item, which is refused; an empty list is refused in the same way.
    std::vector<std::string> values;
    for (std::size_t start = 0;;) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = Upper(list.substr(start, comma - start));
        // "none" is kept as an empty string because that is what a record without QSL_SENT gives
        // in Choose, so SentTaken can compare all values alike. A record with an empty QSL_SENT
        // therefore counts as "none" too.
        if (item == "NONE") values.emplace_back();
        else if (item == "Y" || item == "N" || item == "R" || item == "Q" || item == "I") values.push_back(item);
        else throw std::invalid_argument("--sent: not a QSL_SENT value: \"" + item + "\" (Y, N, R, Q, I or none)");
        if (comma == list.size()) return values;
        start = comma + 1;
    }
}

// The text of --date-format as the label takes it: in the printer's code
// page, like the values of a log. A control character is refused rather
// than made a blank: ESC or a form feed on a command line is a slip, and the
// printer would obey it.
std::string ParseDateFormat(const std::string& format) {
    if (format.empty()) throw std::invalid_argument("--date-format needs a value");
    // Tests the bytes as given, before the conversion. The bytes of a UTF-8 letter beyond ASCII
    // are all 0x80 or more, so such letters pass and are left to ToCp437.
    if (std::ranges::any_of(format, [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        throw std::invalid_argument("--date-format: holds a control character, which the printer would obey");
    return adif::ToCp437(format);
}

// BAND wins over FREQ when a record has both. The result is empty when there is no BAND and FREQ
// is missing or cannot be read; such a record passes no --band filter and shows a blank in the
// table.
std::string BandOfRecord(const adif::Record& record) {
    const std::string band = record.Get("BAND");
    if (!band.empty()) return band;
    if (const auto frequency = adif::ParseFrequency(record.Get("FREQ")))
        return adif::BandOf(std::strtod(frequency->c_str(), nullptr));
    return {};
}

// The station's journal as qsladif uses it: a damaged PENDING.ADI that it
// keeps in a rescue copy is told on standard error.
Journal StationJournal(const Options& options, std::ostream& err) {
    // The notice keeps a reference to err, so the stream has to outlive the Journal returned here.
    // Asking CUPS about a job is given 5 seconds, since a run may have to do so before it can
    // start.
    JournalOptions journal;
    journal.directory = options.station;
    journal.askJob = [](const std::string& tag) { return AskPrintJob(tag, std::chrono::seconds(5)); };
    journal.notice = [&err](const std::string& text) { err << "qsladif: warning: " << text << "\n"; };
    return Journal(journal);
}

// A failure of the journal as a line: the file it is about, and the text.
std::string JournalText(const JournalFailure& failure) {
    return (failure.path().empty() ? "" : failure.path() + ": ") + failure.what();
}

// Gives the number with the form that fits it. Callers may put the verb into the form, as
// TellLeftOut does: 1 gives "1 contact stands", 2 gives "2 contacts stand". Zero takes the plural.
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
    // Points to the StationPages that lives in Run and is not owned here. MakeRun follows it for
    // sheets and rolls without a check, so it has to be set for those.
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

// Makes one document of all the records and sends nothing. The strip ignores `start` and leaves
// format and nextLabel at their defaults; sheets and rolls give a PDF, and the position for the
// next run is handed back for PrintAndRecord to save.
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
    // With --group one label stands for several records, so labels.contacts maps each label to the
    // indexes of its records. Only labels.labels is moved from below; the map is still needed for
    // the warnings.
    PageLabels labels =
        options.group ? LabelEachStation(records, profile, options.label) : LabelEach(records, profile, options.label);
    const sheets::PageReport report =
        stock.pages->library().DrawLabels(stock.setup.RunOf(std::move(labels.labels), start), run.bytes);
    // A label that lost part of a line is still printed, with a warning that names its first
    // contact. A grouped label of 3 contacts is told as that contact "and 2 more".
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

// Writes the run to -o: a PDF to a file by the safe save (an old file stays
// whole when that fails), anything else as it comes.
void WriteRun(const std::string& name, const RunDocument& run, std::ostream& out) {
    struct stat status {};
    // stat follows links, so a link to a plain file counts as plain. Pipes and devices have to be
    // written in place, and a path that fails for another reason than ENOENT goes to WriteOutput,
    // whose open reports it.
    const bool plainOrMissing = ::stat(name.c_str(), &status) != 0 ? errno == ENOENT : S_ISREG(status.st_mode);
    if (run.format != DocumentFormat::Pdf || name == "-" || !plainOrMissing) return WriteOutput(name, run.bytes, out);
    try {
        ReplaceFileWhole(name, run.bytes);
    } catch (const Failure& failure) {
        throw Failure(name + ": " + failure.what());
    }
}

// The next free label of the station's sheet, as a run starts there.
int StationStart(const Options& options, const RunStock& stock) {
    // A --start on the command line wins over the number the station keeps; 0 means that none was
    // given, as ParseOptions takes nothing below 1. Reading the kept number can throw Failure, so
    // both callers have to handle that.
    if (stock.setup.strip) return 0;
    return stock.start > 0 ? stock.start : sheets::ReadNextLabel(options.station, stock.setup.stock);
}

std::string Labels(std::size_t count) { return Counted(count, "label", "labels"); }

// -o without --mark: the bytes of the run that would print, with nothing
// claimed and nothing recorded.
int WriteUnmarked(const Options& options, const std::vector<adif::Record>& selected, const StationProfile& profile,
                  const RunStock& stock, std::ostream& out, std::ostream& err) {
    // The printed contacts are read once, and LogChoice works from a pointer to them, so `printed`
    // has to stay alive as long as `choice`. A JournalFailure here is left to Run.
    const PrintedIndex printed = StationJournal(options, err).IndexPrinted();
    // --all implies --reprint here, as it does in PrintAndRecord; the two have to agree for -o to
    // show the run that would print.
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
    try {
        // The start is read inside the try, so a kept position that cannot be read ends with exit
        // status 1 before the output is opened. The sheet's position is not moved on afterwards,
        // as no label was used.
        WriteRun(*options.output, MakeRun(records, profile, options, stock, StationStart(options, stock), err), out);
    } catch (const Failure& failure) {
        err << "qsladif: " << failure.what() << "\n";
        return 1;
    }
    err << "qsladif: " << Labels(records.size()) << " written\n";
    return 0;
}

// A run that prints (or writes with --mark): the contacts are claimed in
// the journal before the first byte, and recorded once they printed.
int PrintAndRecord(const Options& options, const std::vector<adif::Record>& selected, const StationProfile& profile,
                   const RunStock& stock, std::ostream& out, std::ostream& err) {
    // The steps keep to a fixed order: claim, make the document, send it, record it, save the next
    // label. A failure up to the sending gives the claim back through NotPrinted; one after it
    // must not, because the labels are on paper already.
    Journal journal = StationJournal(options, err);
    JournalRun::Rules rules;
    rules.checkPrinted = true;
    rules.reprint = options.reprint || options.all;
    std::vector<JournalRun::Contact> contacts;
    for (const adif::Record& record : selected) contacts.push_back({record, JournalRun::From::Log});
    // An optional, so that the claim can be made inside the try and the run still outlives it.
    std::optional<JournalRun> claimed;
    // The sheet's next free label is read under the lock that claims the run.
    int start = 0;
    std::optional<Failure> startFailure;
    // A failure to read the start is kept instead of thrown through the claim. It is thrown again
    // once the run exists, so that the handler below can release the contacts through NotPrinted.
    const auto readStart = [&](Journal::Session&) {
        try {
            start = StationStart(options, stock);
        } catch (const Failure& failure) {
            startFailure = failure;
        }
    };
    try {
        claimed.emplace(journal, std::move(contacts), rules, readStart);
    } catch (const JournalFailure& failure) {
        err << "qsladif: " << JournalText(failure) << ", nothing printed\n";
        return 1;
    }
    JournalRun& run = *claimed;
    TellLeftOut(run.leftOut(), err);
    // Every selected contact may have been left out by the claim. That is not an error: the
    // reasons were told just before, and the status is 0.
    if (run.records().empty()) {
        err << "qsladif: no contact left to print, nothing printed\n";
        return 0;
    }
    const std::size_t count = run.records().size();

    JobEnd end = JobEnd::Delivered;
    std::string job;
    RunDocument document;
    try {
        if (startFailure) throw *startFailure;
        document = MakeRun(run.records(), profile, options, stock, start, err);
        if (options.output) {
            WriteRun(*options.output, document, out);
        } else {
            StationPrinter printer(StationPrinters(options.station), std::chrono::seconds(20));
            // The journal learns the tag as soon as the job starts, not at the end, so the claim
            // can be tied to that job while the outcome is still open.
            printer.SetJobStarted([&run](const std::string& tag) { run.JobStarted(tag); });
            try {
                if (document.format == DocumentFormat::Raw) {
                    // The strip's bytes go as they always went, one at a time.
                    for (const char byte : document.bytes) printer.Send(static_cast<std::uint8_t>(byte));
                    end = printer.EndJob();
                } else {
                    end = printer.PrintDocument(document.bytes, document.format);
                }
            } catch (const Failure&) {
                // The printer is gone by the time the outer handler runs, so its tag is fetched
                // here. When the failure came before there was a job, as in MakeRun or WriteRun,
                // `job` stays empty and the contacts are released.
                job = printer.jobTag();
                throw;
            }
            // Only a queued job hands its tag on. For a delivered one `job` stays empty, and
            // Printed gets an empty tag, which records the contacts at once.
            if (end == JobEnd::Queued) job = printer.jobTag();
        }
    } catch (const Failure& failure) {
        // Nothing more prints, unless a job that CUPS may still print
        // keeps the contacts under its tag.
        run.NotPrinted(job);
        err << "qsladif: " << (options.output ? "" : "printer: ") << failure.what() << "\n";
        return 1;
    }
    try {
        run.Printed(end == JobEnd::Queued ? job : std::string());
    } catch (const JournalFailure& failure) {
        // The labels exist although the journal could not be written, so the message says both and
        // the status is 1. The next free label is not saved either on this path.
        err << "qsladif: " << Labels(count) << (options.output ? " written" : " printed")
            << ", not yet recorded: " << JournalText(failure) << "\n";
        return 1;
    }
    // The printer took the run: the labels it used are gone from the sheet.
    if (document.nextLabel > 0 && !options.output) {
        try {
            // The run may still hold the journal's lock after Printed. It is taken anew only when
            // it does not; `locked` has to be a named local, so that it lives until the save is
            // done.
            if (run.holdsLock()) {
                sheets::SaveNextLabel(options.station, stock.setup.stock, document.nextLabel);
            } else {
                const Journal::Session locked = journal.Lock();
                sheets::SaveNextLabel(options.station, stock.setup.stock, document.nextLabel);
            }
        } catch (const JournalFailure& failure) {
            err << "qsladif: " << Labels(count) << " printed, the next free label not kept: " << JournalText(failure)
                << "\n";
            // Status 1 although all was printed and recorded: the kept position is now behind the
            // paper, and without --start the next run would begin on labels already used.
            return 1;
        } catch (const Failure& failure) {
            err << "qsladif: " << Labels(count) << " printed, the next free label not kept: " << failure.what() << "\n";
            return 1;
        }
    }
    // Queued is a success for this run: the tag stands in the journal, and the contacts count as
    // printed only once the job is known to be over.
    if (end == JobEnd::Queued) {
        err << "qsladif: " << Labels(count) << " sent to " << job
            << ", still printing: recorded as printed once CUPS says they are\n";
        return 0;
    }
    err << "qsladif: " << Labels(count) << (options.output ? " written" : " printed") << "\n";
    return 0;
}
}  // namespace

// Reads the arguments from left to right; an option given twice keeps its last value. Letter case
// is settled here (call and mode upper, band lower), and MatchesFilters relies on that when it
// compares. Each wrong value throws std::invalid_argument, which Run turns into status 2.
Options ParseOptions(const std::vector<std::string>& args, int currentYear) {
    Options options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" is standard input and not an option. An empty argument is taken as a file
        // name too, so that arg[0] is not read from an empty string and the open reports it.
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only long options take "=value", split at the first "=": "--station=a=b" gives
        // "--station" and "a=b". "-o=x" is not split and ends as an unknown option.
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        // Moves `i` past the value it takes, so it may be called only once for an option. The next
        // argument is taken whatever it looks like, which lets "-o -" and "--offset -2,3" work.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        auto date = [&]() {
            const std::string text = value();
            const std::optional<adif::Date> read = adif::ParseDate(text, currentYear);
            if (!read) throw std::invalid_argument(arg + ": not a date: " + text);
            return *read;
        };
        // Refuses "--all=no" and the like; otherwise the value would be dropped and the flag set
        // all the same.
        auto flag = [&](bool& which) {
            if (inlineValue) throw std::invalid_argument(arg + " takes no value");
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
            if (options.stock->empty()) throw std::invalid_argument("--stock needs a stock's name (--list-stocks)");
        } else if (arg == "--start") {
            const std::string text = value();
            int start = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
            // The whole text has to be a number of 1 or more: "12x" stops before the end, "0" is
            // too small, and a number too large for int gives an error code. Whether the sheet has
            // that many labels is checked later by RefuseForStock, when the stock is known.
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || start < 1)
                throw std::invalid_argument("--start: not the number of a label on the sheet: " + text);
            options.start = start;
        } else if (arg == "--offset") {
            const std::string text = value();
            options.offset = sheets::ParseOffsets(text);
            if (!options.offset) throw std::invalid_argument("--offset: not X,Y in mm, each -50 to 50: " + text);
        } else if (arg == "--sort") {
            const std::string order = Lower(value());
            if (order == "call") options.sort = SortOrder::Call;
            else if (order == "date") options.sort = SortOrder::Date;
            else throw std::invalid_argument("--sort: call or date, not " + order);
        } else if (arg == "--station") options.station = value();
        else if (arg == "-o" || arg == "--output") options.output = value();
        else if (arg == "--since") options.since = date();
        else if (arg == "--until") options.until = date();
        else if (arg == "--call") options.call = Upper(value());
        else if (arg == "--band") options.band = Lower(value());
        else if (arg == "--mode") options.mode = Upper(value());
        else if (arg == "--sent") options.sent = ParseSent(value());
        else if (arg == "--date-format") {
            options.label.dateFormat = ParseDateFormat(value());
            options.label.reformatDate = true;
        } else {
            throw std::invalid_argument("unknown option " + arg + " (qsladif --help lists them)");
        }
    }
    // These three need no file, so they leave before the checks on the options as a whole. A wrong
    // option on the same line is still refused, as it throws in the loop above.
    if (options.help || options.version || options.listStocks) return options;
    if (options.files.empty()) throw std::invalid_argument("no ADIF file named (qsladif --help)");
    if (options.station.empty()) throw std::invalid_argument("--station needs a directory");
    if (options.output && options.output->empty()) throw std::invalid_argument("-o needs a file");
    if (options.since && options.until && *options.until < *options.since)
        throw std::invalid_argument("--until is before --since");
    if (options.all && options.sent) throw std::invalid_argument("--all and --sent: give one of them");
    return options;
}

namespace {

// True when `record` passes --since, --until, --call, --band and --mode.
bool MatchesFilters(const adif::Record& record, const Options& options) {
    // Both ends are inclusive, so the same day for --since and --until takes that day. A record
    // whose QSO_DATE is missing or cannot be read fails as soon as either is given, but passes
    // when neither is.
    if (options.since || options.until) {
        const std::optional<adif::Date> date = adif::ParseAdifDate(record.Get("QSO_DATE"));
        if (!date) return false;
        if (options.since && *date < *options.since) return false;
        if (options.until && *options.until < *date) return false;
    }
    if (!options.call.empty() && Upper(record.Get("CALL")) != options.call) return false;
    if (!options.band.empty() && Lower(BandOfRecord(record)) != options.band) return false;
    // Either field may match: a contact logged as MODE MFSK with SUBMODE FT4 is taken by --mode
    // MFSK and by --mode FT4.
    if (!options.mode.empty() && Upper(record.Get("MODE")) != options.mode &&
        Upper(record.Get("SUBMODE")) != options.mode)
        return false;
    return true;
}

// Expects `sent` in upper case and empty for a record without QSL_SENT. --all goes first, then a
// list from --sent, which replaces the default values and does not add to them.
bool SentTaken(const std::string& sent, const Options& options) {
    if (options.all) return true;
    if (options.sent) return std::ranges::find(*options.sent, sent) != options.sent->end();
    return std::ranges::find(kDefaultSent, sent) != kDefaultSent.end();
}

}  // namespace

Choice Choose(const adif::Record& record, const Options& options) {
    if (!MatchesFilters(record, options)) return Choice::LeftOut;
    const std::string sent = Upper(record.Get("QSL_SENT"));
    if (SentTaken(sent, options)) return Choice::Taken;
    // N gets its own answer only when the default left it out, so that Run can hint at --sent N.
    // With --sent R an N is a plain LeftOut, and so is one that failed a filter above.
    return sent == "N" && !options.sent ? Choice::LeftOutForN : Choice::LeftOut;
}

// Compares file identities, so an input reached by a link or by another spelling of its path is
// found too. It has to run before anything opens the output, since WriteOutput empties the file at
// the open.
void RefuseOverwrite(const Options& options) {
    if (!options.output || *options.output == "-") return;
    const std::optional<FileIdentity> output = IdentityOfPath(*options.output);
    // An output that does not exist yet has nothing to lose. Leaving here also keeps the
    // comparisons below sound: a missing input gives an empty identity, which would equal an empty
    // one for the output.
    if (!output) return;
    const std::string refused = "-o " + *options.output + ": ";
    for (const std::string& name : options.files) {
        if ((name == "-" ? IdentityOfDescriptor(STDIN_FILENO) : IdentityOfPath(name)) == output)
            throw std::invalid_argument(refused + "is an input file, not overwritten");
    }
    for (std::string_view name : kStationFiles) {
        if (IdentityOfPath(StationPath(options.station, name)) == output)
            throw std::invalid_argument(refused + "is the station's " + std::string(name) + ", not overwritten");
    }
}

// The widths given to Padded have to match the header: 12 for the date, 6 for the time, 12 for the
// call and so on. `printed` may be null, which leaves the last column blank.
std::string ListTable(const std::vector<adif::Record>& records, const PrintedIndex* printed) {
    std::string table = "DATE        TIME  CALL        BAND    FREQ        MODE    RST   QSL_SENT  PRINTED\n";
    for (const adif::Record& record : records) {
        std::string date = record.Get("QSO_DATE");
        // A date that cannot be read is shown as it stands in the log, so that the faulty record
        // can be found by it.
        if (const auto read = adif::ParseAdifDate(date)) date = FormatDate(*read, "YYYY-MM-DD");
        const std::string submode = record.Get("SUBMODE");
        table += Padded(Shown(date), 12) + Padded(Shown(record.Get("TIME_ON").substr(0, 4)), 6) +
                 Padded(Shown(record.Get("CALL")), 12) + Padded(Shown(BandOfRecord(record)), 8) +
                 Padded(Shown(record.Get("FREQ")), 12) +
                 Padded(Shown(submode.empty() ? record.Get("MODE") : submode), 8) +
                 Padded(Shown(record.Get("RST_SENT")), 6);
        std::string printedOn;
        // A contact can stand as printed without a known day; its year is then 0 and the table
        // says "yes".
        if (const std::optional<adif::Date> day = printed ? printed->Printed(record) : std::nullopt)
            printedOn = day->year > 0 ? FormatDate(*day, "YYYY-MM-DD") : "yes";
        // QSL_SENT is padded only when something follows it, so rows of unprinted contacts get no
        // blanks added at their end.
        table +=
            printedOn.empty() ? Shown(record.Get("QSL_SENT")) : Padded(Shown(record.Get("QSL_SENT")), 10) + printedOn;
        table += "\n";
    }
    return table;
}

namespace {

// The options that the stock cannot take, told in one line: exit status 2,
// or 0 when there are none.
int RefuseForStock(const Options& options, const sheets::StationSetup& setup, std::ostream& err) {
    // Only the first option that does not fit is told. The last label itself is allowed: on a
    // sheet of 21, --start 21 passes and --start 22 is refused.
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
    if (refused.empty()) return 0;
    err << "qsladif: " << refused << "\n";
    return 2;
}

}  // namespace

// Returns the exit status. Failures thrown while the inputs are read or the run is prepared end in
// the handlers at the bottom; those of the print itself are mostly told where they happen, as the
// claim has to be settled there.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const adif::Date today = TodayUtc();
    Options options;
    try {
        options = ParseOptions(args, today.year);
        RefuseOverwrite(options);
    } catch (const std::invalid_argument& bad) {
        err << "qsladif: " << bad.what() << "\n";
        return 2;
    }
    if (options.help || options.version) {
        out << (options.help ? std::string(kUsage) : VersionLine("qsladif"));
        return EndStandardOutput(out, err, "qsladif");
    }
    sheets::StationPages pages(options.station);
    if (options.listStocks) {
        try {
            out << pages.library().ListStocks(pages.templates());
        } catch (const Failure& failure) {
            err << "qsladif: " << failure.what() << "\n";
            return 1;
        }
        return EndStandardOutput(out, err, "qsladif");
    }

    // Names the file being worked on, which the handler for Failure puts before the message. It is
    // cleared after each such step, or a later failure would be blamed on a file that was read
    // without trouble.
    std::string stage;
    try {
        // Every file whole first: a bad one stops the run before a byte.
        std::vector<adif::Record> selected;
        std::size_t leftOutForN = 0;
        std::vector<FileIdentity> read;
        for (const std::string& name : options.files) {
            stage = name == "-" ? "standard input" : name;
            const std::optional<std::string> bytes = ReadInputOnce(name, read);
            if (!bytes) continue;
            // Records are chosen as they are read, so only the taken ones are kept in memory.
            // Choose looks at the record before the move. Records taken from a file that proves
            // broken are dropped with the rest when the Failure is thrown.
            const adif::File file = adif::ReadEach(*bytes, [&](adif::Record&& record) {
                const Choice choice = Choose(record, options);
                if (choice == Choice::Taken) selected.push_back(std::move(record));
                if (choice == Choice::LeftOutForN) ++leftOutForN;
            });
            // Half a record after the last whole one is an append that a
            // crash cut short: skipped, with a word. Anything else is a
            // broken file.
            if (file.problems.size() == 1 && file.problems.front().offset >= file.endOfLastRecord) {
                // Only a single problem at or past the end of the last whole record counts as cut
                // short; the records before it stay selected and the run goes on.
                err << "qsladif: " << stage << ": " << file.problems.front().Text() << " (cut short, skipped)\n";
            } else if (!file.problems.empty()) {
                const std::size_t more = file.problems.size() - 1;
                throw Failure(file.problems.front().Text() +
                              (more > 0 ? " (and " + std::to_string(more) + " more broken records)" : ""));
            }
        }
        stage.clear();
        if (leftOutForN > 0)
            err << "qsladif: " << leftOutForN << (leftOutForN == 1 ? " contact" : " contacts")
                << " with QSL_SENT N left out (--sent N takes them)\n";
        // Listing comes before the check for an empty selection and before INFO.DTA is read: it
        // works without a profile, and with nothing selected it shows the header alone.
        if (options.list) {
            const PrintedIndex printed = StationJournal(options, err).IndexPrinted();
            out << ListTable(selected, &printed);
            return EndStandardOutput(out, err, "qsladif");
        }
        if (selected.empty()) {
            err << "qsladif: no contact selected, nothing printed\n";
            return 0;
        }

        stage = StationPath(options.station, "INFO.DTA");
        StationProfile profile;
        LoadProfile(profile, stage);
        stage.clear();

        // The stock is settled before any contact is claimed, so an option that does not fit it
        // leaves the journal untouched.
        RunStock stock{&pages, pages.Prepare(options.stock), options.start.value_or(0)};
        if (const int refused = RefuseForStock(options, stock.setup, err); refused != 0) return refused;
        // Replaces both offsets of the station's setup for this run only; they are not added to
        // them. It comes after the refusal, as the strip takes no offset.
        if (options.offset) std::tie(stock.setup.offsetXMm, stock.setup.offsetYMm) = *options.offset;
        // Sorted before the run is claimed or made, because labels are laid out in the order of
        // the records.
        SortRecords(selected, options.sort);
        if (options.output && !options.mark) return WriteUnmarked(options, selected, profile, stock, out, err);
        return PrintAndRecord(options, selected, profile, stock, out, err);
    } catch (const JournalFailure& failure) {
        // The journal's failures carry the path of their own file, so `stage` is left out of the
        // message here.
        err << "qsladif: " << JournalText(failure) << "\n";
        return 1;
    } catch (const Failure& failure) {
        err << "qsladif: " << (stage.empty() ? "" : stage + ": ") << failure.what() << "\n";
        return 1;
    }
}

}  // namespace qsl::qsladif
