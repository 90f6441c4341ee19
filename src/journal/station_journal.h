// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The station's journal: PENDING.ADI (every confirmed contact whose label
// has not printed), PRINTED.ADI (every label printed, only ever appended
// to) and JOURNAL.LCK, all in the station directory. Every program that
// reads or changes the two files holds the lock on JOURNAL.LCK meanwhile,
// reads them as they stand on disk and changes only its own records, so
// that qslprint and qsladif, one or several of each, never undo each other.
//
// JOURNAL.LCK is never renamed or replaced (a program waiting for the lock
// waits on its inode). It holds a little state, written in place: the
// append in progress (file, offset, length, a hash of the bytes), so that
// the next holder of the lock can tell a half append of this program's own
// from anything else and cut back only that; where each file was known to
// end cleanly, so that an append looks at the tail only; and the print jobs
// still open.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif.h"
#include "adif/qso_fields.h"
#include "files/failure.h"
#include "files/file_handle.h"
#include "files/safe_file.h"
#include "journal/contact_adif.h"

namespace qsl {

inline constexpr std::string_view kPendingFile = "PENDING.ADI";
inline constexpr std::string_view kPrintedFile = "PRINTED.ADI";
// The contacts of PRINTED.ADI as compact keys, sorted, so that a run finds
// its own few without reading PRINTED.ADI whole; made again from PRINTED.ADI
// whenever it does not cover the file as it stands.
inline constexpr std::string_view kPrintedIndexFile = "PRINTED.IDX";
// The file whose lock a program holds while it changes the two above.
inline constexpr std::string_view kJournalLockFile = "JOURNAL.LCK";
// Contacts confirmed while another program held that lock, each appended
// and flushed under the file's own lock, which is held only for the
// append; the next holder of the journal's lock takes them into
// PENDING.ADI and empties the file. It is never renamed or replaced.
inline constexpr std::string_view kWaitingFile = "WAITING.ADI";

// The journal's own fields (kContactIdField, kJobField, kJobOnlyField) are
// named in journal/contact_adif.h, where a contact's key leaves them out.

// The message of a lock that another program holds past the wait.
inline constexpr std::string_view kJournalBusy = "Contact files in use";

// What the journal asks of a print job that holds contacts (by the tag the
// printer gave it, "cups:labels:17"): whether its labels printed. Whoever
// runs the journal answers from the printer's side.
enum class JobFate {
    Printed,      // every label of it printed: its contacts are recorded
    NothingMore,  // it will print nothing (more): its contacts are pending again
    Undecided,    // it may still print, or no one could say: ask again later
    Unknown,      // no one can ever say (the printer's side lost the job): the operator settles it
};
// Asks what became of the job with this tag. Never throws. It may wait on
// the printer's side: the journal never asks while it holds the lock.
using AskJob = std::function<JobFate(const std::string& tag)>;
// What the printer's side said of jobs, by their tags: the decided only.
using JobFates = std::map<std::string, JobFate>;

// A print job whose fate cannot be known, and the records it holds in
// PENDING.ADI: its labels may have printed.
struct UnsettledJob {
    std::string tag;
    std::string labels;  // what the job took of the sheet (kJobLabelsField), or empty
    std::vector<adif::Record> records;
};

// Today's date in UTC.
adif::Date TodayUtc();

// A new contact id: unique among all that any program makes.
std::string NewContactId();

// A failure of the journal. what() is the text the operator sees (the
// disk's message, "Contact files in use", "PENDING.ADI: not a plain
// file"); path() is the file a disk message is about, empty when the text
// names it itself.
class JournalFailure : public Failure {
public:
    JournalFailure(const std::string& message, std::string path) : Failure(message), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The lock that another program held past the wait: kJournalBusy, about
// JOURNAL.LCK.
class JournalBusy : public JournalFailure {
public:
    explicit JournalBusy(std::string path) : JournalFailure(std::string(kJournalBusy), std::move(path)) {}
};

struct JournalOptions {
    std::string directory = ".";
    FileOutput* output = nullptr;  // where the bytes go; null: the disk
    // How long a program waits for the lock that another one holds.
    std::chrono::milliseconds lockWait = std::chrono::seconds(5);
    // Told once, when a wait for the lock has lasted `waitingAfter`: for a
    // program that can say so while it goes on waiting. Null: nothing told.
    std::function<void()> waiting;
    std::chrono::milliseconds waitingAfter = std::chrono::seconds(1);
    // Called again and again while the wait for the lock lasts (every
    // 10 ms): it may throw to give the wait up (a stop from outside). Null:
    // the wait runs its course.
    std::function<void()> whileWaiting;
    // Asks what became of a print job; null: jobs are left as they stand.
    AskJob askJob;
    // Called under the lock with the labels a printer's job took
    // (kJobLabelsField) when the job is found to have printed nothing: they
    // may go back to the sheet. Null: they stay used.
    std::function<void(const std::string& labels)> labelsBack;
    std::function<adif::Date()> today = TodayUtc;
    // Told what the journal did on its own that the operator should know:
    // a damaged PENDING.ADI kept in a rescue copy.
    std::function<void(const std::string&)> notice;
};

// What the journal mended when it was locked, left behind by programs that
// were killed: the figures of the kill test.
struct Mended {
    int appendsCut = 0;          // half appends of this program's own, cut back to where they began
    int appendsWhole = 0;        // appends that had gone through, their end not yet noted
    int settlesFinished = 0;     // label runs in PRINTED.ADI whose contacts then left PENDING.ADI
    int claimsReleased = 0;      // contacts of label runs that no longer run, pending again
    int temporariesRemoved = 0;  // half-written copies of PENDING.ADI
    int waitingTaken = 0;        // contacts of WAITING.ADI taken into PENDING.ADI
    Mended& operator+=(const Mended& more) {
        appendsCut += more.appendsCut;
        appendsWhole += more.appendsWhole;
        settlesFinished += more.settlesFinished;
        claimsReleased += more.claimsReleased;
        temporariesRemoved += more.temporariesRemoved;
        waitingTaken += more.waitingTaken;
        return *this;
    }
};

// The contacts that stand in PRINTED.ADI, as compact keys (see ContactKey):
// those that the station's index file PRINTED.IDX holds, read from the disk
// only where a look needs them, and those of PRINTED.ADI past what that file
// covers, read from there.
class PrintedIndex {
public:
    void Add(const adif::Record& record);
    void Add(const adif::RecordView& record);
    void Finish();  // after the last Add
    // The date the contact of `record` printed (as QSLSDATE says, or an
    // empty date), or nothing when it stands not in PRINTED.ADI.
    std::optional<adif::Date> Printed(const adif::Record& record) const;
    std::optional<adif::Date> Printed(const adif::RecordView& record) const;
    std::size_t size() const { return timed_.size() + untimed_.size(); }
    // The index takes what PRINTED.IDX holds.
    bool fromIndexFile() const { return indexFile_ != nullptr; }

private:
    friend class Journal;
    template <typename AnyRecord>
    void AddAny(const AnyRecord& record);
    template <typename AnyRecord>
    std::optional<adif::Date> PrintedAny(const AnyRecord& record) const;

    // The entries, in the form PRINTED.IDX holds them: a contact with a date
    // and a time by what it is and when, one without by all its fields, and
    // a contact id; each with the day it printed (yyyymmdd, or 0).
    struct Timed {
        std::uint64_t what;
        std::int64_t when;
        std::uint32_t station;
        std::uint32_t submode;
        std::int32_t printedOn;
        std::int32_t unused;
        friend bool operator<(const Timed& a, const Timed& b) {
            return a.what != b.what ? a.what < b.what : a.when < b.when;
        }
    };
    struct Untimed {
        std::uint64_t fields;
        std::int32_t printedOn;
        std::int32_t hasId;
        friend bool operator<(const Untimed& a, const Untimed& b) { return a.fields < b.fields; }
    };
    struct Id {
        std::uint64_t id;
        std::int32_t printedOn;
        std::int32_t unused;
        friend bool operator<(const Id& a, const Id& b) { return a.id < b.id; }
    };
    // Entries of one kind: those of the index file (sorted; read one at a
    // time where a search needs them) and those read since (sorted by
    // Finish).
    template <typename Entry>
    struct Entries {
        std::uint64_t keptAt = 0;  // where the index file's start
        std::size_t kept = 0;      // how many it holds
        std::vector<Entry> added;
        std::size_t size() const { return kept + added.size(); }
    };
    Entries<Timed> timed_;
    Entries<Untimed> untimed_;
    Entries<Id> ids_;
    std::shared_ptr<const FileHandle> indexFile_;  // PRINTED.IDX, open while its entries are taken

    // How far the index has read PRINTED.ADI, so that a later look at the
    // same file reads only what was appended since; PRINTED.IDX notes the
    // same of what it covers.
    struct ReadTo {
        bool present = false;
        std::uint64_t dev = 0, ino = 0;
        std::int64_t end = 0;    // past the last whole record read
        std::uint64_t hash = 0;  // of the bytes before `end`: their tail and spans spread over them
        // `file` (PRINTED.ADI as opened) still holds what was read.
        bool Covers(const OwnFile& file) const;
    };
    ReadTo readTo_;
};

// A PRINTED.ADI opened (made when missing) and checked to take more.
struct PrintedReservation {
    bool created = false;
    std::uint64_t dev = 0, ino = 0;
};

class Journal {
public:
    explicit Journal(JournalOptions options = {});
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const JournalOptions& options() const { return options_; }
    FileOutput& output() { return options_.output != nullptr ? *options_.output : disk_; }
    std::string PathOf(std::string_view name) const;

    class Session;
    // Takes the lock (waiting up to `wait`, else the options' lockWait),
    // mends what a killed program left and takes the contacts of
    // WAITING.ADI into PENDING.ADI; the first session of this journal also
    // removes the temporary files of PENDING.ADI that killed saves left,
    // unless RemoveStaleTemporaries did so already. Throws JournalFailure:
    // "Contact files in use", "JOURNAL.LCK: not a plain file", the disk's
    // message.
    Session Lock(std::optional<std::chrono::milliseconds> wait = std::nullopt);

    // Appends `records` to WAITING.ADI and flushes them, without the
    // journal's lock: a confirm's contacts while another program holds it.
    // A record that a killed append left half written is cut away first.
    // Throws JournalFailure as Lock does, about WAITING.ADI.
    void KeepWaiting(const std::vector<adif::Record>& records);

    // Takes the lock for a moment when WAITING.ADI holds anything, so that
    // its contacts stand in PENDING.ADI: for a program that reads
    // PENDING.ADI as a log. Throws as Lock.
    void TakeInWaiting(std::optional<std::chrono::milliseconds> wait = std::nullopt);

    // Removes the temporary files of PENDING.ADI that saves of programs no
    // longer running left behind; returns how many went. It lists the
    // station directory, so it runs once for this journal: a program calls
    // it where it starts (it needs no lock: a running program's file is
    // kept), else the first session does, and no later session or confirm
    // lists the directory, however many files it holds.
    int RemoveStaleTemporaries();

    // Reads PRINTED.ADI as it stands, without the lock, piece by piece.
    PrintedIndex IndexPrinted();

    // Takes away a PRINTED.ADI that a reservation made and that nothing was
    // written to.
    void DropReservation(const PrintedReservation& reservation);

    // Asks the printer's side about the print jobs that PENDING.ADI holds,
    // without the lock: their tags are read under it, the lock is let go,
    // and only then is each asked about (SettleJobs applies the answers
    // under the lock again). Nothing asked without options().askJob. Throws
    // as Lock.
    JobFates AskOpenJobs();
    // Asks about `tags` as AskOpenJobs does, the lock not held.
    JobFates AskJobs(const std::vector<std::string>& tags) const;
    // The settle of a confirm, after its session ended: the jobs that its
    // AppendPending found due to be asked about again are asked about, and
    // what is learnt settled under a new lock. A failure (another program
    // holds the lock) waits for the next run.
    void SettleJobsDue();

private:
    // Waits up to `wait` for the lock on `fd`, telling the options' waiting
    // as they say; false when it stays another program's.
    bool WaitForLock(int fd, std::chrono::milliseconds wait);
    // Brings `index` up to PRINTED.ADI, open as `file`: on from where it was
    // read to when the file still holds that, else on from what PRINTED.IDX
    // covers of it, else from its start.
    adif::File ReadPrinted(PrintedIndex& index, const OwnFile& file);
    // Takes into `index` what PRINTED.IDX holds, when it covers `printed`
    // as that stands; false, and nothing taken, when it does not.
    bool OpenPrintedIndex(PrintedIndex& index, const OwnFile& printed);
    // Writes PRINTED.IDX again from `index` when the file lacks many of its
    // entries: under the lock only, where PRINTED.ADI holds no half append.
    // It is a copy of what PRINTED.ADI says: a failure loses nothing.
    void KeepPrintedIndex(const PrintedIndex& index);

    JournalOptions options_;
    FileOutput disk_;
    bool toldWaiting_ = false;           // options_.waiting was called
    bool temporariesLookedFor_ = false;  // RemoveStaleTemporaries ran
    std::vector<std::string> jobsDue_;   // for SettleJobsDue
};

// The journal while this program holds the lock. Unlocked when it ends.
class Journal::Session {
public:
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    ~Session();

    // Appends `records` to PENDING.ADI and flushes them, looking only at
    // the tail of the file: the confirm of qslprint, whose cost does not
    // grow with the file. The open jobs, when it is time to ask about them
    // again, are left to Journal::SettleJobsDue. A tail that is not clean (another program's half
    // record) is kept in a rescue copy and the file written again whole.
    void AppendPending(const std::vector<adif::Record>& records);

    // PENDING.ADI's whole records, read at the first call. Change them and
    // SavePending() to write the file again.
    std::vector<adif::Record>& pending();
    // Replaces PENDING.ADI with pending(). A file that holds more than its
    // records as this program writes them (a broken record, a note, another
    // program's layout) is first kept whole in a rescue copy.
    void SavePending();
    // Lets go of PENDING.ADI's records as read, once they are saved, so
    // that a session that goes on holds none of them: the next pending()
    // reads the file again.
    void ForgetPending();

    // Records a label run: `printed` are appended to PRINTED.ADI (QSL_SENT
    // Y, QSLSDATE today), and their contacts leave PENDING.ADI together
    // with every record of the job `tag`; a crash between the two steps is
    // mended by the next holder of the lock. Once the records are in
    // PRINTED.ADI it throws no more.
    void RecordPrinted(const std::vector<adif::Record>& printed, const std::string& tag);

    // Brings `index` up to PRINTED.ADI as it stands: when the file is the
    // one the index read, and what was read is still there as it was, only
    // what was appended since is read (an index read ahead without the lock
    // costs the lock no more than the new tail); else the whole file, piece
    // by piece. The file's end is noted, so that the next append to it looks
    // at its tail only.
    void CatchUpPrinted(PrintedIndex& index);

    // Checks that PRINTED.ADI can take `bytes` more: open for append, and
    // room on the disk where the file system can say. Throws as the append
    // would.
    PrintedReservation ReservePrinted(std::size_t bytes);

    // Drops the claims of label runs that no longer run, and settles the
    // print jobs by `fates` (what Journal::AskOpenJobs learnt, the lock let
    // go): completed jobs go to PRINTED.ADI, failed ones are pending again.
    // It applies them to the records as they stand now: a job that another
    // program settled meanwhile has no record left here, and is let be.
    // True when pending() changed beyond what is written already.
    bool SettleJobs(const JobFates& fates = {});

    // The tags of the printer's jobs that pending() holds, to ask about:
    // those of unknown fate not among them.
    std::vector<std::string> OpenJobs();
    // The jobs of unknown fate that pending() holds, in the order of their
    // first records.
    std::vector<UnsettledJob> UnsettledJobs();
    // Settles by the operator's word the job of unknown fate `tag`: with
    // `printed` its records go to PRINTED.ADI as RecordPrinted puts them;
    // else they are pending again (those that stood here only for the job
    // go) and the labels it took stay used. Returns how many records it
    // held: 0 when no such job stands here.
    std::size_t SettleUnknownJob(const std::string& tag, bool printed);

    // Notes the tags of the jobs still open in pending(), so that a confirm
    // knows whether there is anything to ask about without reading
    // PENDING.ADI.
    void NoteOpenJobs();

    const Mended& mended() const { return mended_; }

private:
    friend class Journal;
    struct State;
    struct Intent;
    Session(Journal& journal, FileHandle lock);

    void WriteState(bool durable);
    void Recover();
    // Takes the contacts of WAITING.ADI into PENDING.ADI, each once (by its
    // contact id: a fold cut off after its append takes none again), and
    // empties the file.
    void TakeInWaiting();
    void FinishSettle(const Intent& intent);
    // Keeps `bytes`, what the journal's file `name` held, whole in a new
    // rescue copy beside it ("NAME.broken", "NAME.broken-2", ...), and
    // tells the notice `problem`, its first fault.
    void KeepRescueCopy(std::string_view name, const std::string& bytes, const std::string& problem);
    void Append(std::string_view name, std::string recordBytes, const std::vector<adif::Record>& records, bool settle,
                const std::string& tag);
    std::string CloseOpenEnd(int fd, off_t from, off_t size, const adif::File& read, bool noRecords);
    // Notes for Journal::SettleJobsDue the open jobs, when the last look at
    // them lies long enough back.
    void NoteJobsDue();
    // pending() less the records that `leaves` picks, which a file read
    // now never holds in memory; gives how many it left out.
    template <typename Leaves>
    std::size_t PendingLess(const Leaves& leaves);

    Journal* journal_;
    FileHandle lock_;
    std::unique_ptr<State> state_;
    Mended mended_;
};

// The tag of a label run of this process on a direct device: the process
// id, its start time and the boot it runs in, so that the claim lapses when
// the process ends, however it ends.
std::string RunTag();
// True for a tag of a label run ("run:...") whose process is gone.
bool RunTagLapsed(const std::string& tag);
bool IsRunTag(std::string_view tag);

}  // namespace qsl
