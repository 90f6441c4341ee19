// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/log_marks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <tuple>

#include "cli/standard_options.h"
#include "files/failure.h"
#include "files/file_io.h"
#include "files/safe_file.h"
#include "files/station_path.h"
#include "loggers/logger_failure.h"
#include "qsladif/selection.h"

namespace qsl::qsladif {

namespace {

// Keeps a file of the marks to make in the loggers' logs, so that a run that ends between printing
// and marking loses none. Owe writes a run's marks down before anything prints and holds them in
// owed_; after it MakeOwedByRun makes them or DropOwedByRun gives them up. MakeOwedEarlier makes
// those left by other runs, and Unmark puts a run's marks back. The file only grows: each step
// appends the entry again with its new state, and Current takes the last one as what holds.
constexpr std::string_view kRun = "APP_QSLPRINT_MARK_RUN";
constexpr std::string_view kState = "APP_QSLPRINT_MARK_STATE";
// What became of a mark.
constexpr std::string_view kOwed = "OWED";        // to be made once its label is recorded as printed
// Unmark takes up entries in this state and no others.
constexpr std::string_view kMade = "MADE";        // the row marked
// An end state: MakeOwedEarlier looks for OWED alone and does not try such a row again.
constexpr std::string_view kChanged = "CHANGED";  // the row changed since it was read: left alone
constexpr std::string_view kDropped = "DROPPED";  // the label did not print
constexpr std::string_view kUndone = "UNDONE";    // put back by --unmark-log
// The fields of the contact that the file keeps, to find it in PRINTED.ADI
// and to name it.
constexpr std::string_view kContactFields[] = {"CALL", "QSO_DATE", "TIME_ON", "BAND", "FREQ", "MODE", "SUBMODE"};
constexpr std::size_t kLargest = std::size_t{1} << 30;
constexpr std::chrono::seconds kLockWait{10};

std::string ContactText(const adif::Record& contact) {
    std::string text = contact.Get("CALL") + " " + contact.Get("QSO_DATE");
    if (contact.Has("TIME_ON")) text += " " + contact.Get("TIME_ON");
    return text;
}

}  // namespace

// The process number keeps apart two runs started in the same second, since the run is part of the
// key by which Current tells marks apart.
std::string NewMarkRun() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return std::string(text) + "-" + std::to_string(::getpid());
}

// The mark, its date and, when the mark sets one, the route, with blanks between; nothing for a
// record that gives no mark.
std::optional<std::string> MarkShown(const adif::Record& record) {
    const std::optional<loggers::LogMark> mark = loggers::MarkOfRecord(record);
    if (!mark) return std::nullopt;
    return mark->mark + " " + mark->markDate + (mark->route ? " " + *mark->route : "");
}

LogMarks::LogMarks(const std::string& station, LoggerSources& sources, std::ostream& err)
    : path_(StationPath(station, kLogMarksFile)), sources_(&sources), err_(&err) {}

void LogMarks::Owe(const std::string& run, const std::vector<adif::Record>& records) {
    owed_.clear();
    // Remembered even when no mark comes of it, so that MakeOwedEarlier leaves this run's entries
    // alone.
    ownRuns_.push_back(run);
    for (const adif::Record& record : records) {
        std::optional<loggers::LogMark> mark = loggers::MarkOfRecord(record);
        // Marks go only into logs that this run has read itself.
        if (!mark || !sources_->ReadThisRun(mark->log)) continue;
        // A row without a route of its own goes by the run's.
        const std::string_view route = record.Value("QSL_SENT_VIA");
        // Replaces the route only where the mark sets one at all; a mark that leaves the route
        // alone stays so.
        if (mark->route && mark->before.route.value_or("").empty() && !route.empty()) mark->route = std::string(route);
        Entry entry{run, {}, std::move(*mark), std::string(kOwed)};
        for (const std::string_view field : kContactFields)
            if (const auto value = record.Find(field)) entry.contact.Set(field, *value);
        owed_.push_back(std::move(entry));
    }
    if (owed_.empty()) return;
    try {
        // Must reach the file before the labels print. On failure owed_ is emptied, so that a
        // later MakeOwedByRun marks nothing.
        Append(owed_);
    } catch (const Failure& failure) {
        owed_.clear();
        throw Failure(path_ + ": " + failure.what() + ", nothing printed");
    }
}

// exchange empties owed_ first, so a second call has nothing to make.
void LogMarks::MakeOwedByRun() { Make(std::exchange(owed_, {})); }

void LogMarks::DropOwedByRun() {
    std::vector<Entry> dropped = std::exchange(owed_, {});
    for (Entry& entry : dropped) entry.state = kDropped;
    try {
        if (!dropped.empty()) Append(dropped);
    } catch (const Failure&) {
        // Owed marks of contacts that are not in PRINTED.ADI are never made.
    }
}

void LogMarks::MakeOwedEarlier(const std::function<PrintedIndex()>& printed) {
    std::vector<Entry> owed;
    // Entries of this object's own runs are passed over: they are either still in owed_ or were
    // already tried, and those still owed wait for the next run.
    for (Entry& entry : Current())
        if (entry.state == kOwed && std::ranges::find(ownRuns_, entry.run) == ownRuns_.end())
            owed.push_back(std::move(entry));
    // Returns before printed() is called, so the index is asked for only when a mark is owed.
    if (owed.empty()) return;
    const PrintedIndex index = printed();
    std::vector<Entry> due;
    // Owed alone does not prove that the label printed; the index does. Entries not found in it
    // stay OWED in the file and are looked up again next time.
    for (Entry& entry : owed)
        if (index.Printed(entry.contact)) due.push_back(std::move(entry));
    if (!due.empty()) {
        *err_ << "qsladif: " << Counted(due.size(), "mark", "marks") << " owed by earlier runs, made now\n";
        Make(std::move(due));
    }
}

// Works log by log, with the counts and the failure kept for each log, so that one that cannot be
// marked does not hold up the others.
void LogMarks::Make(std::vector<Entry> entries) {
    // One log after the other, in the order the run met them.
    std::vector<std::string> logs;
    for (const Entry& entry : entries)
        if (std::ranges::find(logs, entry.mark.log) == logs.end()) logs.push_back(entry.mark.log);
    for (const std::string& name : logs) {
        std::vector<Entry> done;
        std::size_t owed = 0, made = 0;
        std::optional<std::string> stopped;
        std::string run;
        for (Entry& entry : entries) {
            if (entry.mark.log != name) continue;
            // After a failure the log's other marks are counted but not tried: of five, when the
            // third fails, two are done and three owed. Nothing is appended for those three, so
            // OWED stays their last state in the file and a later run finds them.
            if (stopped) {
                ++owed;
                continue;
            }
            try {
                const std::optional<loggers::LoggerSource> source = sources_->SourceOf(name);
                if (!source) throw loggers::LoggerFailure(name + ": not a logger's log");
                const loggers::MarkResult result = sources_->Open(*source).Mark(entry.mark);
                entry.state = result == loggers::MarkResult::RowChanged ? kChanged : kMade;
                if (result == loggers::MarkResult::RowChanged) {
                    *err_ << "qsladif: " << name << ": " << ContactText(entry.contact)
                          << " changed in the log since it was read, not marked\n";
                } else {
                    ++made;
                    run = entry.run;
                }
                // A changed row is recorded too, else its mark would stay owed and be tried at
                // every run.
                done.push_back(entry);
            } catch (const Failure& failure) {
                stopped = failure.what();
                ++owed;
            }
        }
        try {
            if (!done.empty()) Append(done);
        } catch (const Failure& failure) {
            // The rows are marked; the next run finds them so and keeps it.
            *err_ << "qsladif: warning: " << path_ << ": " << failure.what() << "\n";
        }
        if (made > 0) {
            *err_ << "qsladif: " << Counted(made, "card", "cards") << " marked sent in " << name << " (run " << run
                  << ": qsladif --unmark-log " << run << " puts them back)\n";
        }
        if (stopped) {
            *err_ << "qsladif: " << *stopped << ": " << Counted(owed, "mark", "marks") << " owed, kept in "
                  << kLogMarksFile << " and made at the next run\n";
        }
    }
}

// Takes only marks whose last state is MADE, so rows already put back are not touched again, and a
// second call after a full success throws for want of marks.
int LogMarks::Unmark(const std::string& run) {
    std::vector<Entry> marked;
    for (Entry& entry : Current())
        if (entry.run == run && entry.state == kMade) marked.push_back(std::move(entry));
    if (marked.empty()) throw Failure("run " + run + ": no marks of it in " + path_ + " to put back");
    std::vector<Entry> undone;
    std::size_t back = 0;
    int status = kExitDone;
    for (Entry& entry : marked) {
        try {
            const std::optional<loggers::LoggerSource> source = sources_->SourceOf(entry.mark.log);
            if (!source) throw loggers::LoggerFailure(entry.mark.log + ": not a logger's log");
            const loggers::MarkResult result = sources_->Open(*source).Unmark(entry.mark);
            if (result == loggers::MarkResult::RowChanged) {
                *err_ << "qsladif: " << entry.mark.log << ": " << ContactText(entry.contact)
                      << " changed in the log since it was marked, left as it is\n";
                status = kExitFailed;
                // Skips the entry's new state: the file still says MADE, and the same command can
                // be given again for this row.
                continue;
            }
            entry.state = kUndone;
            undone.push_back(entry);
            ++back;
        } catch (const Failure& failure) {
            *err_ << "qsladif: " << failure.what() << ": " << ContactText(entry.contact) << " not put back\n";
            // One failure does not stop the rest; it only shows in the exit status.
            status = kExitFailed;
        }
    }
    if (!undone.empty()) Append(undone);
    *err_ << "qsladif: " << Counted(back, "row", "rows") << " of run " << run << " put back as they were\n";
    return status;
}

// Formats all entries before the file is opened and writes them in one go. Throws Failure when the
// file cannot be locked or written, and each caller decides what that means for its marks.
void LogMarks::Append(const std::vector<Entry>& entries) {
    std::string bytes;
    for (const Entry& entry : entries) {
        adif::Record record = loggers::MarkRecord(entry.mark, entry.contact);
        record.Set(kRun, entry.run);
        record.Set(kState, entry.state);
        bytes += adif::FormatRecord(record);
    }
    OwnFile file = OpenOwnFile(path_, O_WRONLY | O_APPEND, true);
    // The lock must come before fstat: the size decides on the heading and is passed on to
    // AppendAndSync, and another run appending in between would make it wrong.
    if (!LockWithin(file.handle.get(), kLockWait)) throw Failure("in use by another program");
    struct stat status {};
    if (::fstat(file.handle.get(), &status) != 0) throw Failure("cannot be read");
    // Only an empty file gets the heading, as an ADIF file has one header, ended by <EOH>, before
    // its records.
    if (status.st_size == 0) bytes = "qsladif: marks in the loggers' logs\n<EOH>\n" + bytes;
    FileOutput output;
    AppendAndSync(file.handle.get(), status.st_size, bytes, output);
}

// Reads the file from the start and gives each mark once, in its last state. The order is that of
// first appearance: OWED a, OWED b, MADE a gives a as MADE, then b as OWED.
std::vector<LogMarks::Entry> LogMarks::Current() {
    OwnFile file = OpenOwnFile(path_, O_RDONLY, false);
    // No file to open means no marks yet, which is no failure.
    if (file.handle.get() < 0) return {};
    const adif::File read = adif::Read(ReadToEnd(file.handle.get(), kLargest));
    // The last word on each run's mark of a row.
    std::map<std::tuple<std::string, std::string, std::int64_t>, std::size_t> at;
    std::vector<Entry> entries;
    for (const adif::Record& record : read.records) {
        std::optional<loggers::LogMark> mark = loggers::MarkOfRecord(record);
        // A record that gives no mark or names no run cannot be matched to anything, and is passed
        // over.
        if (!mark || !record.Has(kRun)) continue;
        Entry entry{record.Get(kRun), {}, std::move(*mark), record.Get(kState)};
        for (const std::string_view field : kContactFields)
            if (const auto value = record.Find(field)) entry.contact.Set(field, *value);
        // The run is part of the key, so two runs that marked the same row keep an entry each, and
        // Unmark can put back one without the other. The key holds copies, as entry is moved from
        // below.
        const auto key = std::make_tuple(entry.run, entry.mark.log, entry.mark.before.key);
        if (const auto found = at.find(key); found != at.end()) {
            entries[found->second] = std::move(entry);
        } else {
            at.emplace(key, entries.size());
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

}  // namespace qsl::qsladif
