// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/selection.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "adif/qso_fields.h"
#include "files/failure.h"
#include "files/file_identity.h"
#include "files/file_io.h"
#include "journal/contact_adif.h"
#include "journal/station_journal.h"
#include "qsladif/read_ahead.h"
#include "qsladif/sort_order.h"

namespace qsl::qsladif {

namespace {

constexpr std::array<std::string_view, kPicks> kPickedNames = {
    "CALL",     "QSO_DATE", "TIME_ON",      "BAND",    "FREQ", "MODE",    "SUBMODE",
    "RST_SENT", "QSL_SENT", "QSL_SENT_VIA", "QSL_VIA", "DXCC", kTypedCall};
const adif::FieldPicker kPicker{kPickedNames};

}  // namespace

PickedFields::PickedFields(const adif::RecordView& record, adif::FieldPicker::Memo& memo) {
    kPicker.Pick(record, values_, memo);
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

namespace {

// What the selection does with a record.
enum class Choice {
    Taken,
    LeftOut,
    LeftOutForN,         // left out by the default selection for its QSL_SENT N alone
    LeftOutForE,         // left out by the default selection for its QSL_SENT_VIA E alone
    LeftOutWithoutCall,  // taken but for the callsign it lacks, which its label could not show
};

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
    if (options.callList && !options.callList->PlaceOf(record.Value(kCall))) return false;
    if (!options.band.empty() &&
        !adif::SameName(adif::RecordBand(record.Value(kBand), record.Value(kFreq)), options.band))
        return false;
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

bool RouteTaken(std::string_view route, const Options& options) {
    const auto same = [route](std::string_view value) { return adif::SameName(route, value); };
    if (options.routes) return std::ranges::any_of(*options.routes, same);
    return std::ranges::any_of(kDefaultRoutes, same);
}

// `sentChosen`: the log took the record for its QSL_SENT already.
Choice ChoosePicked(const PickedFields& record, const Options& options, bool sentChosen = false) {
    if (!MatchesFilters(record, options)) return Choice::LeftOut;
    const std::string_view sent = record.Value(kQslSent);
    if (!sentChosen && !SentTaken(sent, options))
        return adif::SameName(sent, "N") && !options.sent ? Choice::LeftOutForN : Choice::LeftOut;
    const std::string_view route = record.Value(kQslSentVia);
    if (!RouteTaken(route, options))
        return adif::SameName(route, "E") && !options.routes ? Choice::LeftOutForE : Choice::LeftOut;
    return LacksCall(record) ? Choice::LeftOutWithoutCall : Choice::Taken;
}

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
    ReadAhead input(fd, kPiece);
    return adif::ReadPieces([&input](std::string_view kept) { return input.Next(kept); }, onRecord,
                            adif::Start::FileStart);
}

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

// The records of the logs that name a field of a label twice, as when wrong
// value lengths run several contacts into one: the first few told with the
// fields, record and byte, the rest counted.
class TwiceTold {
public:
    explicit TwiceTold(std::ostream& err) : err_(err) {}
    ~TwiceTold() {
        if (more_ > 0) err_ << "qsladif: " << Counted(more_, "more record", "more records") << " with a field twice\n";
    }
    TwiceTold(const TwiceTold&) = delete;
    TwiceTold& operator=(const TwiceTold&) = delete;

    void Check(const std::string& stage, const adif::RecordView& record, const PickedFields& picked) {
        if (!picked.AnyTwice()) return;
        if (told_ == kTold) {
            ++more_;
            return;
        }
        ++told_;
        err_ << "qsladif: " << stage << ": record " << record.number() << " at byte " << record.offset() << ":";
        const char* between = " ";
        for (std::size_t at = 0; at < kPicks; ++at) {
            if (!picked.Twice(static_cast<Picked>(at))) continue;
            err_ << between << kPickedNames[at];
            between = ", ";
        }
        err_ << " more than once, the first taken\n";
    }

private:
    static constexpr std::size_t kTold = 10;
    std::ostream& err_;
    std::size_t told_ = 0, more_ = 0;
};

}  // namespace

void ReadLogs(const Options& options, LoggerSources& logs, std::ostream& err, const TakenSink& onTaken,
              LeftOutOfLogs& leftOut) {
    std::vector<FileIdentity> read;
    adif::FieldPicker::Memo memo;
    TwiceTold twice(err);
    const auto choose = [&](const adif::RecordView& record, const PickedFields& picked, bool sentChosen) {
        switch (ChoosePicked(picked, options, sentChosen)) {
            case Choice::Taken: onTaken(record, picked); break;
            case Choice::LeftOutForN: ++leftOut.forN; break;
            case Choice::LeftOutForE: ++leftOut.electronic; break;
            case Choice::LeftOutWithoutCall: ++leftOut.withoutCall; break;
            case Choice::LeftOut: break;
        }
    };
    const adif::Date today = TodayUtc();
    for (const std::string& name : options.files) {
        if (const std::optional<loggers::LoggerSource> source = logs.SourceOf(name)) {
            // The log's own messages name it.
            loggers::LoggerLog& log = logs.OpenToRead(*source);
            std::optional<std::vector<std::string>> sent = options.sent;
            if (!options.all && !sent) sent = log.DefaultSent();
            adif::RecordFields fields;
            log.Read(sent, [&](const loggers::LoggedContact& contact) {
                const adif::Record record = loggers::MarkRecord(log.MarkFor(contact, today), contact.record);
                fields.Clear();
                for (const adif::FieldView field : record.fields()) fields.Add(field);
                const adif::RecordView view(fields);
                choose(view, PickedFields(view, memo), true);
            });
            continue;
        }
        const std::string stage = name == "-" ? "standard input" : name;
        try {
            std::size_t whole = 0;
            const std::optional<adif::File> file = ReadInputOnce(name, read, [&](const adif::RecordView& record) {
                ++whole;
                const PickedFields picked(record, memo);
                twice.Check(stage, record, picked);
                choose(record, picked, false);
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
    if (leftOut.electronic > 0)
        err << "qsladif: " << Counted(leftOut.electronic, "contact", "contacts")
            << " with QSL_SENT_VIA E (electronic) left out (--route E takes them)\n";
}

void PutInRunOrder(std::vector<adif::Record>& records, const Options& options, const countries::CountryFile* countries,
                   std::ostream& err) {
    if (!options.callList) return SortRecords(records, options.sort, countries);
    options.callList->TellCallsWithoutContact(records, err);
    options.callList->Arrange(records);
}

std::vector<adif::Record> SelectContacts(const Options& options, LoggerSources& logs, std::ostream& err) {
    std::vector<adif::Record> selected;
    LeftOutOfLogs leftOut;
    ReadLogs(
        options, logs, err,
        [&selected](const adif::RecordView& record, const PickedFields&) { selected.emplace_back(record); }, leftOut);
    TellLeftOutOfLogs(leftOut, err);
    return selected;
}

}  // namespace qsl::qsladif
