// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/station_journal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <set>
#include <type_traits>
#include <utility>

#include "build_info.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/station_path.h"
#include "journal/fnv_hash.h"

namespace qsl {

namespace {

// Keeps PENDING.ADI and PRINTED.ADI in step across programs and crashes. Journal::Lock takes the
// lock on JOURNAL.LCK, reads the state stored in that file into a Session and runs Recover before
// handing the Session out. Append notes an intent in that state before it writes records, and its
// caller clears the note after the last step, so the next holder of the lock can finish or undo
// what was interrupted. pending() loads PENDING.ADI on first use; callers edit that list and
// SavePending writes it back whole. PrintedIndex answers from sorted keys and id hashes whether a
// contact was printed.
constexpr std::string_view kStateMagic = "qslprint journal 1";
// How much of a file's end the journal hashes to know it again.
constexpr std::size_t kTailBytes = 64;
// How much of an append's start the journal keeps to know it as its own.
constexpr std::size_t kHeadBytes = 32;
// A value of another program's that ends past the end of PRINTED.ADI is
// filled up with blanks to its length, up to this many.
constexpr std::size_t kLongestFill = 1 << 20;
// How often a confirm asks about print jobs that are still open.
constexpr std::chrono::seconds kAskEvery{10};

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Reads back only what Hex writes: lower-case digits in pairs, with nothing checked here. "3c"
// gives 3 * 16 + 12 = 60, the character '<'. A single digit left at the end is dropped.
std::string Unhex(std::string_view hex) {
    std::string out;
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return out;
}

// An operation on `path`, its Failure thrown as a JournalFailure: one
// whose text names the file itself keeps no path beside it.
template <typename Operation>
auto OnFile(const std::string& path, Operation&& operation) {
    try {
        return operation();
    } catch (const JournalFailure&) {
        throw;
    } catch (const FileRefused& refused) {
        throw JournalFailure(refused.what(), "");
    } catch (const Failure& failure) {
        throw JournalFailure(failure.what(), path);
    }
}

// The whole of a file from `offset` on, read piece by piece into `read`.
std::function<std::size_t(char*, std::size_t)> Reader(int fd, off_t offset) {
    // The lambda owns its position and advances it by what was really read, so a short read
    // continues at the right byte. A copy of the function continues on its own from where the copy
    // was made.
    return [fd, offset](char* buffer, std::size_t size) mutable -> std::size_t {
        const std::size_t count = ReadSomeAt(fd, offset, buffer, size);
        offset += static_cast<off_t>(count);
        return count;
    };
}

// The pieces a file of `size` bytes is read in: no bigger than the file.
std::size_t PieceFor(off_t size) {
    constexpr off_t kLargestPiece = 1 << 16;
    // A file of 100 bytes gives 4096, one of 10000 bytes gives 10001, and one of a million bytes
    // gives 65536.
    return static_cast<std::size_t>(std::clamp<off_t>(size + 1, 4096, kLargestPiece));
}

// Hashes the last 64 bytes before `end`, or everything when there are fewer: for end = 1000 that
// is bytes 936 to 999. SavePending computes the same hash from text in memory, so both must cover
// the same span.
std::uint64_t TailHash(int fd, off_t end) {
    const off_t from = end > static_cast<off_t>(kTailBytes) ? end - static_cast<off_t>(kTailBytes) : 0;
    return Fnv(ReadAt(fd, from, static_cast<std::size_t>(end - from)));
}

// A hash of what a file holds before `end` that a few reads give: its tail,
// and spans spread evenly over the rest, so that a file written again in
// place, at any length, is told from the one that was read.
std::uint64_t SpreadHash(int fd, off_t end) {
    constexpr int kSpans = 16;
    std::uint64_t hash = TailHash(fd, end);
    for (int span = 0; span < kSpans; ++span) {
        const off_t from = end / kSpans * span;
        hash = Fnv(ReadAt(fd, from, static_cast<std::size_t>(std::min<off_t>(kTailBytes, end - from))), hash);
    }
    return hash;
}

// Where a header ends in `bytes`: past the line end after its <EOH>, which
// the reader found ending at `afterEoh`; 0 (no header) stays 0.
std::size_t HeaderEnd(std::string_view bytes, std::size_t afterEoh) {
    if (afterEoh == 0) return 0;
    if (afterEoh < bytes.size() && bytes[afterEoh] == '\r') ++afterEoh;
    if (afterEoh < bytes.size() && bytes[afterEoh] == '\n') ++afterEoh;
    return afterEoh;
}

// "YYYYMMDD HHMMSS" in UTC: ADIF's CREATED_TIMESTAMP.
std::string TimestampUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d %H%M%S", &parts);
    return text;
}

adif::File HeaderOf(std::string_view name) {
    adif::File file;
    file.hasHeader = true;
    file.headerText =
        name == kPendingFile ? "qslprint contacts confirmed, labels not printed yet" : "qslprint labels printed";
    file.headerFields = {{"ADIF_VER", "3.1.4", ""},
                         {"PROGRAMID", "qslprint", ""},
                         {"PROGRAMVERSION", build::kVersion, ""},
                         {"CREATED_TIMESTAMP", TimestampUtc(), ""}};
    return file;
}

// `records` as the writer writes them, after `start`, in one piece.
std::string FormatRecords(const std::vector<adif::Record>& records, std::string start = {}) {
    std::size_t size = start.size();
    for (const adif::Record& record : records) size += adif::FormattedSize(record);
    start.reserve(size);
    for (const adif::Record& record : records) adif::AppendRecord(start, record);
    return start;
}

// The start of a small file of the system (up to 4 KiB), or "".
std::string ReadSmall(const std::string& path) {
    try {
        const ReadFile file = OpenToRead(path, OpenWait::Yes);
        // Files under /proc report a size of 0, so the buffer has a fixed length and is cut to
        // what one read returned.
        std::string start(4096, '\0');
        start.resize(ReadSome(file.handle.get(), start.data(), start.size()));
        return start;
    } catch (const Failure&) {
        return {};
    }
}

// The boot this process runs in, to tell a process id of an earlier boot.
std::string BootId() {
    // Takes the first eight hex digits and skips dashes and the line end. The "0" for an
    // unreadable id keeps that part of a run tag filled; two such tags then agree on the boot, and
    // the process id and start time have to tell them apart.
    std::string id;
    for (char c : ReadSmall("/proc/sys/kernel/random/boot_id")) {
        if (std::isxdigit(static_cast<unsigned char>(c)) && id.size() < 8) id += c;
    }
    return id.empty() ? "0" : id;
}

// When process `pid` started, in clock ticks after the boot, from
// /proc/PID/stat; empty when there is no such process (or no /proc).
std::string StartTime(pid_t pid) {
    // The name stands in parentheses and may itself hold spaces and ')', so counting starts after
    // the last ')' of the line. In "812 (a b) S 1 ..." the third field is then "S".
    const std::string line = ReadSmall("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = line.rfind(')');  // the command's name may hold anything
    if (name == std::string::npos) return {};
    // Fields from the third on, after the name: the start time is the 22nd.
    std::size_t at = name + 1;
    // Each round skips blanks and finds the end of one field. On a line that is too short, `at`
    // stays at the end and the 22nd field comes out empty, which callers take as no such process.
    for (int field = 3; field <= 22; ++field) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (field == 22) return line.substr(at, end - at);
        at = end;
    }
    return {};
}

// Empty parts are kept, so "a::b" gives "a", "" and "b", and an empty text gives one empty part.
// RunTagLapsed needs this: a tag made without a start time still has its fields in their places.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(by, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

}  // namespace

adif::Date TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

// Gives 32 hex digits from 16 random bytes. getrandom may be interrupted or return fewer bytes
// than asked, so the loop goes on until the buffer is full. The fallback has another form, two
// numbers joined by '-', so nothing may rely on the length of an id.
std::string NewContactId() {
    unsigned char random[16];
    std::size_t got = 0;
    while (got < sizeof random) {
        const ssize_t count = ::getrandom(random + got, sizeof random - got, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            // No random source: the time and the process tell ids apart.
            const auto now = std::chrono::system_clock::now().time_since_epoch().count();
            return std::to_string(now) + "-" + std::to_string(::getpid());
        }
        got += static_cast<std::size_t>(count);
    }
    return Hex(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
}

std::string Journal::NewRunTag() const {
    unsigned char random[4] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::memcpy(random, &now, sizeof random);
    }
    return runTagStart_ + Hex(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
}

bool IsRunTag(std::string_view tag) { return tag.starts_with("run:"); }

// True means that the process which made the tag no longer runs, so its claims may be released. A
// tag of another kind, or one with too few parts, gives false and its claim stays. Another boot
// settles it at once, since process ids and start times count only within one boot.
bool RunTagLapsed(const std::string& tag) {
    const std::vector<std::string> parts = Split(tag, ':');
    if (parts.size() < 4 || parts[0] != "run") return false;
    if (parts[1] != BootId()) return true;
    pid_t pid = 0;
    for (char c : parts[2]) {
        // The limit is tested before the multiplication: at most 100000000 * 10 + 9 = 1000000009
        // can result, which fits a 32-bit pid_t.
        if (c < '0' || c > '9' || pid > 100000000) return true;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0) return true;
    const std::string started = StartTime(pid);
    // A process id can be used again after its process ends. A start time other than the one in
    // the tag means that a different process has the number now.
    if (!started.empty()) return started != parts[3];
    // No /proc entry: gone, unless /proc is not there to ask.
    if (!StartTime(::getpid()).empty()) return true;
    // Signal 0 delivers nothing and only checks the target. Only ESRCH proves that the process is
    // gone; EPERM means it exists under another user, so the claim stays.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// ---- PrintedIndex ----

namespace {

// Packs a date into one number that sorts by time: 5 March 2024 becomes 20240305. A missing or
// unreadable date becomes 0, and the contact still counts as printed.
std::int32_t DateNumber(std::string_view value) {
    const std::optional<adif::Date> date = adif::ParseAdifDate(value);
    return date ? date->year * 10000 + date->month * 100 + date->day : 0;
}

// Entry `i` of a sorted run of them at byte `at` of the index file `fd`;
// its default when it cannot be read.
template <typename Entry>
Entry EntryAt(int fd, std::uint64_t at, std::size_t i) {
    char bytes[sizeof(Entry)];
    Entry entry{};
    try {
        if (ReadSomeAt(fd, static_cast<off_t>(at + i * sizeof(Entry)), bytes, sizeof bytes) == sizeof bytes)
            std::memcpy(&entry, bytes, sizeof bytes);
    } catch (const Failure&) {
        // A disk error in the middle of the file: an entry that matches none.
    }
    return entry;
}

// Calls `each` for the entries in [first, last] of `count` sorted ones that
// `at(i)` gives, until it says it is done; true when it did.
template <typename Entry, typename At, typename Each>
bool AnyBetween(std::size_t count, const At& at, const Entry& first, const Entry& last, const Each& each) {
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (at(middle) < first) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (std::size_t i = low; i < count; ++i) {
        const Entry entry = at(i);
        if (last < entry) break;
        if (each(entry)) return true;
    }
    return false;
}

}  // namespace

template <typename AnyRecord>
void PrintedIndex::AddAny(const AnyRecord& record) {
    const ContactKey key = KeyOf(record);
    const std::int32_t printedOn = DateNumber(record.Value("QSLSDATE"));
    if (key.timed) {
        timed_.added.push_back({key.what, key.when, key.station, key.submode, printedOn, 0});
    } else {
        untimed_.added.push_back({key.fields, printedOn, key.id != 0});
    }
    if (key.id != 0) ids_.added.push_back({key.id, printedOn, 0});
}

void PrintedIndex::Add(const adif::Record& record) { AddAny(record); }
void PrintedIndex::Add(const adif::RecordView& record) { AddAny(record); }

void PrintedIndex::Finish() {
    std::sort(timed_.added.begin(), timed_.added.end());
    std::sort(untimed_.added.begin(), untimed_.added.end());
    std::sort(ids_.added.begin(), ids_.added.end());
}

std::optional<adif::Date> PrintedIndex::Printed(const adif::Record& record) const { return PrintedAny(record); }
std::optional<adif::Date> PrintedIndex::Printed(const adif::RecordView& record) const { return PrintedAny(record); }

// The printed contact that SameContact finds for `record`: by its id, then
// by its date and time, or, without them, by all its fields.
template <typename AnyRecord>
std::optional<adif::Date> PrintedIndex::PrintedAny(const AnyRecord& record) const {
    if (size() == 0) return std::nullopt;
    const ContactKey key = KeyOf(record);
    std::int32_t printedOn = 0;
    const int fd = indexFile_ != nullptr ? indexFile_->get() : -1;
    // Looks in the index file's entries of a kind, then in those read since.
    const auto look = [&printedOn, fd](const auto& entries, const auto& first, const auto& last, const auto& same) {
        const auto each = [&](const auto& entry) {
            if (!same(entry)) return false;
            printedOn = entry.printedOn;
            return true;
        };
        using Entry = typename std::decay_t<decltype(entries.added)>::value_type;
        const auto kept = [&](std::size_t i) { return EntryAt<Entry>(fd, entries.keptAt, i); };
        const auto added = [&](std::size_t i) { return entries.added[i]; };
        return (entries.kept > 0 && AnyBetween(entries.kept, kept, first, last, each)) ||
               AnyBetween(entries.added.size(), added, first, last, each);
    };
    const auto any = [](const auto&) { return true; };
    const bool found =
        (key.id != 0 && look(ids_, Id{key.id, 0, 0}, Id{key.id, 0, 0}, any)) ||
        (key.timed ? look(timed_, Timed{key.what, key.when - kSameMinute, 0, 0, 0, 0},
                          Timed{key.what, key.when + kSameMinute, 0, 0, 0, 0},
                          [&key](const Timed& entry) {
                              return PartsAgree(entry.station, key.station) && PartsAgree(entry.submode, key.submode);
                          })
                   : look(untimed_, Untimed{key.fields, 0, 0}, Untimed{key.fields, 0, 0},
                          [&key](const Untimed& entry) { return key.id == 0 || entry.hasId == 0; }));
    if (!found) return std::nullopt;
    return adif::Date{printedOn / 10000, printedOn / 100 % 100, printedOn % 100};
}

bool PrintedIndex::ReadTo::Covers(const OwnFile& file) const {
    return present && dev == file.status.st_dev && ino == file.status.st_ino && end <= file.status.st_size &&
           SpreadHash(file.handle.get(), end) == hash;
}

// ---- PRINTED.IDX ----

namespace {

// What PRINTED.IDX begins with: what it is, the PRINTED.ADI it covers and
// how far, and how many entries of each kind follow it, in this order.
struct IndexHead {
    std::uint64_t magic;
    std::uint64_t dev, ino;
    std::int64_t end;
    std::uint64_t hash;
    std::uint64_t timed, untimed, ids;
};
// "QSLIDX01" read as a number in this machine's byte order: a file of
// another order or layout is not taken.
constexpr std::uint64_t kIndexMagic = 0x3130584449'4c5351ull;
// PRINTED.IDX is written again once this many printed contacts lie past it.
constexpr std::size_t kIndexLag = 1024;

}  // namespace

bool Journal::OpenPrintedIndex(PrintedIndex& index, const OwnFile& printed) {
    using Timed = PrintedIndex::Timed;
    using Untimed = PrintedIndex::Untimed;
    using Id = PrintedIndex::Id;
    static_assert(std::is_trivially_copyable_v<Timed> && std::is_trivially_copyable_v<Untimed> &&
                  std::is_trivially_copyable_v<Id>);
    try {
        OwnFile file = OpenOwnFile(PathOf(kPrintedIndexFile), O_RDONLY, false);
        const int fd = file.handle.get();
        if (fd < 0 || !S_ISREG(file.status.st_mode)) return false;
        const auto size = static_cast<std::uint64_t>(file.status.st_size);
        const std::string headBytes = ReadAt(fd, 0, sizeof(IndexHead));
        if (headBytes.size() != sizeof(IndexHead)) return false;
        IndexHead head{};
        std::memcpy(&head, headBytes.data(), sizeof head);
        if (head.magic != kIndexMagic || head.timed > size || head.untimed > size || head.ids > size ||
            sizeof head + head.timed * sizeof(Timed) + head.untimed * sizeof(Untimed) + head.ids * sizeof(Id) != size)
            return false;
        const PrintedIndex::ReadTo covered{true, head.dev, head.ino, head.end, head.hash};
        if (!covered.Covers(printed)) return false;
        index = PrintedIndex();
        index.timed_.keptAt = sizeof head;
        index.timed_.kept = head.timed;
        index.untimed_.keptAt = index.timed_.keptAt + head.timed * sizeof(Timed);
        index.untimed_.kept = head.untimed;
        index.ids_.keptAt = index.untimed_.keptAt + head.untimed * sizeof(Untimed);
        index.ids_.kept = head.ids;
        index.indexFile_ = std::make_shared<const FileHandle>(std::move(file.handle));
        index.readTo_ = covered;
        return true;
    } catch (const Failure&) {
        return false;  // none to take: PRINTED.ADI is read instead
    }
}

void Journal::KeepPrintedIndex(const PrintedIndex& index) {
    if (index.timed_.added.size() + index.untimed_.added.size() < kIndexLag || !index.readTo_.present) return;
    const std::string path = PathOf(kPrintedIndexFile);
    // Only a file of this user's own is replaced, never what a link names.
    struct stat there {};
    if (::lstat(path.c_str(), &there) == 0 && (!S_ISREG(there.st_mode) || there.st_uid != ::geteuid())) return;
    const PrintedIndex::ReadTo& covered = index.readTo_;
    const IndexHead head{kIndexMagic,  covered.dev,         covered.ino,           covered.end,
                         covered.hash, index.timed_.size(), index.untimed_.size(), index.ids_.size()};
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    const auto put = [&](const auto& entries) {
        using Entry = typename std::decay_t<decltype(entries.added)>::value_type;
        std::vector<Entry> kept(entries.kept);
        if (entries.kept > 0) {
            const std::string read =
                ReadAt(index.indexFile_->get(), static_cast<off_t>(entries.keptAt), entries.kept * sizeof(Entry));
            if (read.size() != kept.size() * sizeof(Entry)) throw Failure("PRINTED.IDX: cut short");
            std::memcpy(kept.data(), read.data(), read.size());
        }
        std::vector<Entry> all(entries.size());
        std::merge(kept.begin(), kept.end(), entries.added.begin(), entries.added.end(), all.begin());
        bytes.append(reinterpret_cast<const char*>(all.data()), all.size() * sizeof(Entry));
    };
    try {
        put(index.timed_);
        put(index.untimed_);
        put(index.ids_);
        ReplaceFileWhole(path, bytes, output());
    } catch (const Failure&) {
        // No index: the next run reads PRINTED.ADI, as without one.
    }
}

// ---- the state in JOURNAL.LCK ----

namespace {

// What the journal remembers of a file after it last read or wrote it. When Matches holds, Append
// need not read the file again. When it does not, the tail hash shows whether the part known is
// still there and only something was added.
struct FileEnd {
    std::uint64_t dev = 0, ino = 0;
    std::int64_t size = 0, changedSec = 0, changedNsec = 0;
    std::uint64_t tailHash = 0;
    // Compares the status alone and reads nothing. The change time also moves when only the status
    // changed, so false means "look again", not that the content differs.
    bool Matches(const struct stat& status) const {
        return dev == status.st_dev && ino == status.st_ino && size == status.st_size &&
               changedSec == status.st_ctim.tv_sec && changedNsec == status.st_ctim.tv_nsec;
    }
};

}  // namespace

// Written to JOURNAL.LCK before an append starts and cleared after its last step. An intent found
// when the lock is taken therefore belongs to an append or settle that did not finish, and Recover
// deals with it.
struct Journal::Session::Intent {
    std::string file;  // kPendingFile or kPrintedFile
    std::uint64_t dev = 0, ino = 0;
    // The size of the file before the append, and so the length Recover cuts it back to.
    std::int64_t offset = 0;
    // Length and hash cover all bytes of the append, including a header or a closer put before the
    // records.
    std::uint64_t length = 0, hash = 0;
    std::string head;     // the first bytes of the append
    bool settle = false;  // an append to PRINTED.ADI whose contacts leave PENDING.ADI then
    std::string tag;      // with the records of this job
};

struct Journal::Session::State {
    std::optional<Intent> intent;
    std::optional<FileEnd> pendingEnd, printedEnd;
    // Tags of the printer's jobs, without the runs' own tags. NoteOpenJobs keeps the list, so that
    // a confirm can ask about jobs without reading PENDING.ADI.
    std::vector<std::string> openJobs;
    std::int64_t askedAt = 0;  // when the open jobs were last asked about (seconds since 1970)

    // For this session only: PENDING.ADI as read, its bytes kept whole
    // only while the file is not as this program writes it (for the rescue
    // copy), else its header alone.
    bool pendingLoaded = false;
    std::vector<adif::Record> pending;
    std::string pendingBytes;
    std::size_t pendingHeaderEnd = 0;  // where the header of pendingBytes ends (HeaderEnd)
    bool pendingIntact = true;         // the file is exactly its header and its records as this program writes them
    std::string firstProblem;

    std::optional<FileEnd>& EndOf(std::string_view name) { return name == kPendingFile ? pendingEnd : printedEnd; }

    // One item to a line, words parted by single spaces, with "-" for an empty head or tag. The
    // head is written in hex because raw record bytes may hold spaces and line ends, which would
    // break the lines apart. The last line holds the hash of everything before it. Parse reads the
    // words by position, so both must change together.
    std::string Text() const {
        const auto number = [](auto value) { return " " + std::to_string(value); };
        std::string text = std::string(kStateMagic) + "\n";
        if (intent)
            text += "intent " + intent->file + number(intent->dev) + number(intent->ino) + number(intent->offset) +
                    number(intent->length) + number(intent->hash) + " " +
                    (intent->head.empty() ? "-" : Hex(intent->head)) + number(intent->settle ? 1 : 0) + " " +
                    (intent->tag.empty() ? "-" : intent->tag) + "\n";
        for (const auto& [name, end] : {std::pair{kPendingFile, pendingEnd}, std::pair{kPrintedFile, printedEnd}}) {
            if (end)
                text += "end " + std::string(name) + number(end->dev) + number(end->ino) + number(end->size) +
                        number(end->changedSec) + number(end->changedNsec) + number(end->tailHash) + "\n";
        }
        text += "jobs" + number(askedAt);
        for (const std::string& job : openJobs) text += " " + job;
        text += "\n";
        return text + "check " + std::to_string(Fnv(text)) + "\n";
    }

    // Reads the state back; what does not read (a torn write) is no state.
    static State Parse(const std::string& bytes) {
        State state;
        // Only the first check line counts. WriteState does not shorten the file, so the rest of a
        // longer, earlier state may follow it and is ignored.
        const std::size_t check = bytes.find("\ncheck ");
        if (check == std::string::npos) return state;
        // Includes the line end before "check", so these are the same bytes that Text hashed. The
        // number starts 7 bytes after `check`, the length of "\ncheck ".
        const std::string text = bytes.substr(0, check + 1);
        const std::size_t lineEnd = bytes.find('\n', check + 1);
        if (lineEnd == std::string::npos || bytes.substr(check + 7, lineEnd - check - 7) != std::to_string(Fnv(text)))
            return state;
        std::vector<std::string> lines = Split(text, '\n');
        if (lines.empty() || lines.front() != kStateMagic) return state;
        for (const std::string& line : lines) {
            const std::vector<std::string> words = Split(line, ' ');
            std::size_t at = 1;
            bool good = true;
            // Past the last word this gives an empty string and clears `good`. A line that is too
            // short can thus be read to its end without harm, and is dropped as a whole at the
            // end.
            const auto next = [&]() -> const std::string& {
                static const std::string kNone;
                if (at >= words.size()) {
                    good = false;
                    return kNone;
                }
                return words[at++];
            };
            const auto unsignedNumber = [&] {
                const std::string& word = next();
                std::uint64_t value = 0;
                const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
                good = good && error == std::errc() && end == word.data() + word.size();
                return value;
            };
            const auto signedNumber = [&] {
                const std::string& word = next();
                std::int64_t value = 0;
                const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
                good = good && error == std::errc() && end == word.data() + word.size();
                return value;
            };
            if (words[0] == "intent") {
                Intent intent;
                // The calls must stay in the order in which Text writes the fields, since each
                // takes the next word.
                intent.file = next();
                intent.dev = unsignedNumber();
                intent.ino = unsignedNumber();
                intent.offset = signedNumber();
                intent.length = unsignedNumber();
                intent.hash = unsignedNumber();
                const std::string head = next();
                intent.settle = signedNumber() == 1;
                const std::string tag = next();
                intent.head = head == "-" ? "" : Unhex(head);
                intent.tag = tag == "-" ? "" : tag;
                if (good && (intent.file == kPendingFile || intent.file == kPrintedFile)) state.intent = intent;
            } else if (words[0] == "end") {
                const std::string name = next();
                FileEnd end;
                end.dev = unsignedNumber();
                end.ino = unsignedNumber();
                end.size = signedNumber();
                end.changedSec = signedNumber();
                end.changedNsec = signedNumber();
                end.tailHash = unsignedNumber();
                if (good && (name == kPendingFile || name == kPrintedFile)) state.EndOf(name) = end;
            } else if (words[0] == "jobs") {
                state.askedAt = signedNumber();
                while (at < words.size()) {
                    if (!words[at].empty()) state.openJobs.push_back(words[at]);
                    ++at;
                }
            }
        }
        return state;
    }
};

// ---- Journal ----

Journal::Journal(JournalOptions options)
    : options_(std::move(options)),
      runTagStart_("run:" + BootId() + ":" + std::to_string(::getpid()) + ":" + StartTime(::getpid()) + ":") {}

std::string Journal::PathOf(std::string_view name) const { return StationPath(options_.directory, name); }

bool Journal::WaitForLock(int fd, std::chrono::milliseconds wait) {
    const std::function<void()>& between = options_.whileWaiting;
    if (!options_.waiting || toldWaiting_ || options_.waitingAfter >= wait) return LockWithin(fd, wait, between);
    if (LockWithin(fd, options_.waitingAfter, between)) return true;
    toldWaiting_ = true;
    options_.waiting();
    return LockWithin(fd, wait - options_.waitingAfter, between);
}

Journal::Session Journal::Lock(std::optional<std::chrono::milliseconds> wait) {
    const std::string path = PathOf(kJournalLockFile);
    for (int attempt = 0;; ++attempt) {
        OwnFile lock = OnFile(path, [&] { return OpenOwnFile(path, O_RDWR, true); });
        if (lock.created) SyncDirectoryOf(path);
        if (!OnFile(path, [&] { return WaitForLock(lock.handle.get(), wait.value_or(options_.lockWait)); }))
            throw JournalBusy(path);
        // A lock file put in the place of this one meanwhile is the lock.
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && now.st_ino == lock.status.st_ino && now.st_dev == lock.status.st_dev) {
            Session session(*this, std::move(lock.handle));
            session.Recover();
            return session;
        }
        if (attempt == 10) throw JournalBusy(path);
    }
}

namespace {

// WAITING.ADI open and locked for this program alone, or no file (-1) when
// there is none to take from. A file put in the place of the one locked
// meanwhile is opened again, so that no record goes to a file that no
// longer stands there.
FileHandle LockWaiting(const std::string& path, bool create, const JournalOptions& options) {
    for (int attempt = 0;; ++attempt) {
        OwnFile file = OpenOwnFile(path, create ? O_RDWR | O_APPEND : O_RDWR, create);
        const int fd = file.handle.get();
        if (fd < 0 || (!create && file.status.st_size == 0)) return FileHandle(-1);
        if (file.created) SyncDirectoryOf(path);
        // A confirm holds the file's lock for the moment of its append only.
        if (!LockWithin(fd, options.lockWait, options.whileWaiting)) throw JournalBusy(path);
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && now.st_ino == file.status.st_ino && now.st_dev == file.status.st_dev)
            return std::move(file.handle);
        if (attempt == 10) throw JournalBusy(path);
    }
}

std::string WholeFile(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) ThrowFileError(errno);
    return ReadAt(fd, 0, static_cast<std::size_t>(status.st_size));
}

}  // namespace

void Journal::KeepWaiting(const std::vector<adif::Record>& records) {
    if (records.empty()) return;
    const std::string path = PathOf(kWaitingFile);
    OnFile(path, [&] {
        const FileHandle file = LockWaiting(path, true, options_);
        const int fd = file.get();
        const std::string bytes = WholeFile(fd);
        // What follows the last whole record is the start of an append that
        // was cut off: it holds no contact, and the new records take its
        // place.
        const adif::File read = adif::ReadEach(
            bytes, [](const adif::RecordView&) {}, adif::Start::BetweenRecords);
        const std::size_t keep = read.endsOpen ? read.endOfLastRecord : bytes.size();
        if (keep < bytes.size() && ::ftruncate(fd, static_cast<off_t>(keep)) != 0) ThrowFileError(errno);
        const std::string lineEnd = keep > 0 && bytes[keep - 1] != '\n' ? "\r\n" : "";
        AppendAndSync(fd, static_cast<off_t>(keep), FormatRecords(records, lineEnd), output());
    });
}

void Journal::TakeInWaiting(std::optional<std::chrono::milliseconds> wait) {
    struct stat status {};
    if (::stat(PathOf(kWaitingFile).c_str(), &status) == 0 && status.st_size > 0) (void)Lock(wait);
}

PrintedIndex Journal::IndexPrinted() {
    const std::string path = PathOf(kPrintedFile);
    return OnFile(path, [&] {
        PrintedIndex index;
        const OwnFile file = OpenOwnFile(path, O_RDONLY, false);
        if (file.handle.get() >= 0) ReadPrinted(index, file);
        return index;
    });
}

adif::File Journal::ReadPrinted(PrintedIndex& index, const OwnFile& file) {
    const int fd = file.handle.get();
    if (!index.readTo_.Covers(file) && !OpenPrintedIndex(index, file)) index = PrintedIndex();
    const off_t from = index.readTo_.present ? static_cast<off_t>(index.readTo_.end) : 0;
    const off_t size = std::max(file.status.st_size, from);
    adif::File read = adif::ReadStream(
        Reader(fd, from), [&index](const adif::RecordView& record) { index.Add(record); },
        from == 0 ? adif::Start::FileStart : adif::Start::BetweenRecords, PieceFor(size - from));
    index.Finish();
    const off_t end = std::max<off_t>(from, static_cast<off_t>(read.endOfLastRecord));
    index.readTo_ = {true, file.status.st_dev, file.status.st_ino, end, SpreadHash(fd, end)};
    return read;
}

int Journal::RemoveStaleTemporaries() {
    temporariesLookedFor_ = true;
    std::string pending = PathOf(kPendingFile);
    struct stat entry {};
    if (::lstat(pending.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::canonical(pending, error);
        if (!error) pending = target.string();
    }
    return qsl::RemoveStaleTemporaries(pending);
}

// ---- Session ----

Journal::Session::Session(Journal& journal, FileHandle lock)
    : journal_(&journal), lock_(std::move(lock)), state_(std::make_unique<State>()) {
    struct stat status {};
    // An empty new lock file, or a failed fstat, gives size 0 and so a blank state. At most 64 KiB
    // are read; a state whose check line lies beyond that also counts as blank.
    const off_t size = ::fstat(lock_.get(), &status) == 0 ? status.st_size : 0;
    *state_ = State::Parse(ReadAt(lock_.get(), 0, static_cast<std::size_t>(std::min<off_t>(size, 1 << 16))));
}

Journal::Session::Session(Session&& other) noexcept = default;
Journal::Session& Journal::Session::operator=(Session&& other) noexcept = default;

// Closing the lock file's only descriptor lets the lock go.
Journal::Session::~Session() = default;

// Writes over the start of the file without cutting it; the check line marks where the valid text
// ends. Without `durable` the state outlives a killed process but not surely a power cut; with it
// the call returns only after the data is flushed.
void Journal::Session::WriteState(bool durable) {
    const std::string text = state_->Text();
    if (::pwrite(lock_.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        const int error = errno == 0 ? ENOSPC : errno;
        throw JournalFailure(FileErrorText(error), journal_->PathOf(kJournalLockFile));
    }
    if (durable && ::fdatasync(lock_.get()) != 0)
        throw JournalFailure(FileErrorText(errno), journal_->PathOf(kJournalLockFile));
}

void Journal::Session::Recover() {
    if (state_->intent) {
        const Intent intent = *state_->intent;
        const std::string path = journal_->PathOf(intent.file);
        bool whole = false;
        OnFile(path, [&] {
            const OwnFile file = OpenOwnFile(path, O_RDWR, false);
            if (file.handle.get() < 0 || file.status.st_dev != intent.dev || file.status.st_ino != intent.ino) return;
            const std::int64_t size = file.status.st_size;
            if (size <= intent.offset) return;  // nothing of it got in, or the file was cut by someone
            const std::string start = ReadAt(file.handle.get(), intent.offset, intent.head.size());
            if (!intent.head.starts_with(start)) return;  // not this program's bytes
            if (size >= intent.offset + static_cast<std::int64_t>(intent.length) &&
                Fnv(ReadAt(file.handle.get(), intent.offset, intent.length)) == intent.hash) {
                ++mended_.appendsWhole;
                whole = true;
                return;
            }
            if (size > intent.offset + static_cast<std::int64_t>(intent.length)) return;
            // A half append of this program's own: nothing marked it as done.
            if (::ftruncate(file.handle.get(), intent.offset) != 0 || ::fsync(file.handle.get()) != 0)
                ThrowFileError(errno);
            ++mended_.appendsCut;
        });
        if (whole && intent.settle) {
            FinishSettle(intent);
            ++mended_.settlesFinished;
        }
        state_->intent.reset();
        WriteState(false);
    }
    TakeInWaiting();
    if (!journal_->temporariesLookedFor_) mended_.temporariesRemoved += journal_->RemoveStaleTemporaries();
}

void Journal::Session::TakeInWaiting() {
    const std::string path = journal_->PathOf(kWaitingFile);
    OnFile(path, [&] {
        const FileHandle file = LockWaiting(path, false, journal_->options());
        const int fd = file.get();
        if (fd < 0) return;
        const std::string bytes = WholeFile(fd);
        const adif::File read = adif::Read(bytes);
        // The file holds records as KeepWaiting writes them, and at most the
        // start of one more that a kill cut off; anything else is kept
        // whole in a rescue copy before the file is emptied.
        const std::string records = FormatRecords(read.records);
        const std::string_view rest = std::string_view(bytes).substr(std::min(records.size(), bytes.size()));
        if (read.hasHeader || !bytes.starts_with(records) || !(rest.empty() || (read.endsOpen && rest[0] == '<')))
            KeepRescueCopy(kWaitingFile, bytes, read.problems.empty() ? "" : read.problems.front().Text());
        // A contact that stands in PENDING.ADI already came from here by a
        // fold that was cut off before the file was emptied.
        std::set<std::string> ids;
        for (const adif::Record& record : pending()) {
            if (const std::optional<std::string_view> id = record.Find(kContactIdField)) ids.emplace(*id);
        }
        std::vector<adif::Record> taken;
        for (const adif::Record& record : read.records) {
            const std::optional<std::string_view> id = record.Find(kContactIdField);
            if (!id || ids.emplace(*id).second) taken.push_back(record);
        }
        if (!taken.empty()) {
            Append(kPendingFile, FormatRecords(taken), taken, false, {});
            state_->intent.reset();
            mended_.waitingTaken += static_cast<int>(taken.size());
        }
        if (::ftruncate(fd, 0) != 0 || journal_->output().Sync(fd) != 0) ThrowFileError(errno);
        WriteState(false);
    });
}

// Does the second half of RecordPrinted for a run that ended between its two files. The ids are
// read back from the very bytes the intent names in PRINTED.ADI, and those contacts, with all that
// carry the intent's tag, leave PENDING.ADI. The file is rewritten only if something was removed.
void Journal::Session::FinishSettle(const Intent& intent) {
    const std::string path = journal_->PathOf(kPrintedFile);
    std::set<std::string> ids;
    OnFile(path, [&] {
        const OwnFile file = OpenOwnFile(path, O_RDONLY, false);
        if (file.handle.get() < 0) return;
        adif::ReadEach(
            ReadAt(file.handle.get(), intent.offset, intent.length),
            [&ids](const adif::RecordView& record) {
                if (const std::optional<std::string_view> id = record.Find(kContactIdField)) ids.emplace(*id);
            },
            adif::Start::BetweenRecords);
    });
    std::vector<adif::Record>& records = pending();
    const std::size_t before = records.size();
    std::erase_if(records, [&](const adif::Record& record) {
        const std::optional<std::string_view> id = record.Find(kContactIdField);
        return (id && ids.contains(std::string(*id))) || (!intent.tag.empty() && record.Value(kJobField) == intent.tag);
    });
    if (records.size() != before) SavePending();
}

std::vector<adif::Record>& Journal::Session::pending() {
    PendingLess([](const auto&) { return false; });
    return state_->pending;
}

template <typename Leaves>
std::size_t Journal::Session::PendingLess(const Leaves& leaves) {
    State& state = *state_;
    if (state.pendingLoaded)
        return std::erase_if(state.pending, [&](const adif::Record& record) { return leaves(record); });
    const std::string path = journal_->PathOf(kPendingFile);
    // A piece at a time, each record checked against the bytes it came
    // from, which are kept (`seen`, from `seenAt` on) only until then: the
    // file is intact when its records, one after the other, are all that
    // follows its header.
    constexpr std::size_t kPiece = 4096;
    std::string seen;
    std::size_t seenAt = 0, total = 0;
    std::optional<std::string> before;  // what stands before the first record
    std::size_t next = 0;               // where the next record must start
    bool asWritten = true;
    std::size_t left = 0;
    adif::File file;
    state.pending.clear();
    OnFile(path, [&] {
        const OwnFile own = OpenOwnFile(path, O_RDONLY, false);
        if (own.handle.get() < 0) return;
        const auto read = [&, reader = Reader(own.handle.get(), 0)](char* buffer, std::size_t size) mutable {
            const std::size_t count = reader(buffer, size);
            if (asWritten) seen.append(buffer, count);
            total += count;
            return count;
        };
        // A record's text is checked once all of it is read, which the
        // next record, or the end, makes sure of: its line end may come in
        // the piece after its <EOR>.
        std::string owed;
        const auto check = [&] {
            if (!asWritten || owed.empty()) return;
            asWritten = std::string_view(seen).substr(next - seenAt).starts_with(owed);
            next += owed.size();
            owed.clear();
            if (asWritten) {
                seen.erase(0, next - seenAt);
                seenAt = next;
            }
        };
        const auto take = [&](const adif::RecordView& view) {
            adif::Record record(view);
            check();
            if (asWritten) {
                if (!before) {
                    before = seen.substr(0, view.offset());
                    next = view.offset();
                }
                asWritten = view.offset() == next;
                if (asWritten) owed = adif::FormatRecord(record);
            }
            if (leaves(view)) {
                ++left;
            } else {
                state.pending.push_back(std::move(record));
            }
        };
        file = adif::ReadStream(read, take, adif::Start::FileStart, kPiece);
        check();
        const bool anyRecord = before.has_value();
        if (!anyRecord) before = std::move(seen);  // all there is
        const std::size_t headerEnd = HeaderEnd(*before, file.hasHeader ? file.headerEnd : 0);
        state.pendingIntact = file.problems.empty() && asWritten && headerEnd == before->size() &&
                              (anyRecord ? next : headerEnd) == total;
        if (state.pendingIntact) {
            state.pendingBytes = std::move(*before);
            state.pendingHeaderEnd = headerEnd;
        } else {
            // Kept whole for its rescue copy.
            state.pendingBytes = ReadAt(own.handle.get(), 0, total);
            state.pendingHeaderEnd = HeaderEnd(state.pendingBytes, file.hasHeader ? file.headerEnd : 0);
        }
    });
    if (!before) {
        // No file: no records, and no header to keep.
        state.pendingBytes.clear();
        state.pendingHeaderEnd = 0;
        state.pendingIntact = true;
    }
    state.firstProblem = file.problems.empty() ? "" : file.problems.front().Text();
    state.pendingLoaded = true;
    return left;
}

void Journal::Session::ForgetPending() {
    State& state = *state_;
    state.pendingLoaded = false;
    state.pending = {};
    state.pendingBytes = {};
    state.pendingHeaderEnd = 0;
    state.pendingIntact = true;
    state.firstProblem.clear();
}

void Journal::Session::SavePending() {
    State& state = *state_;
    pending();
    const std::string path = journal_->PathOf(kPendingFile);
    const std::string header = state.pendingHeaderEnd > 0 && state.pendingIntact
                                   ? state.pendingBytes.substr(0, state.pendingHeaderEnd)
                                   : adif::FormatHeader(HeaderOf(kPendingFile));
    // The file as read is needed now only for its rescue copy.
    if (state.pendingIntact) state.pendingBytes = header;
    // The new text a piece at a time, never whole; its last bytes are kept
    // for the note of where it ends.
    std::string tail;
    const BytePieces pieces = [&](const std::function<void(std::string_view)>& write) {
        constexpr std::size_t kPiece = 4096;
        std::string piece = header;
        piece.reserve(2 * kPiece);
        const auto send = [&] {
            write(piece);
            tail = piece.size() >= kTailBytes ? piece.substr(piece.size() - kTailBytes) : tail + piece;
            if (tail.size() > kTailBytes) tail.erase(0, tail.size() - kTailBytes);
            piece.clear();
        };
        for (const adif::Record& record : state.pending) {
            adif::AppendRecord(piece, record);
            if (piece.size() >= kPiece) send();
        }
        send();
    };
    OnFile(path, [&] {
        // The checks of a journal file, also for the file about to be
        // replaced.
        (void)OpenOwnFile(path, O_RDWR, false);
        if (!state.pendingIntact) KeepRescueCopy(kPendingFile, state.pendingBytes, state.firstProblem);
        // The journal removes what killed saves left once (Lock): a save
        // lists no directory.
        ReplaceFileWhole(path, pieces, journal_->output(), Leftovers::CallersOwn);
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) ThrowFileError(errno);
        state.pendingEnd = FileEnd{status.st_dev,         status.st_ino,          status.st_size,
                                   status.st_ctim.tv_sec, status.st_ctim.tv_nsec, Fnv(tail)};
    });
    state.pendingBytes = header;
    state.pendingHeaderEnd = header.size();
    state.pendingIntact = true;
    state.firstProblem.clear();
    WriteState(false);
}

void Journal::Session::KeepRescueCopy(std::string_view name, const std::string& bytes, const std::string& problem) {
    const std::string path = journal_->PathOf(name);
    for (int number = 1;; ++number) {
        const std::string copy = path + ".broken" + (number == 1 ? "" : "-" + std::to_string(number));
        if (!CreateNewFile(copy, bytes, journal_->output())) continue;
        if (journal_->options().notice) {
            journal_->options().notice(std::string(name) + ": " +
                                       (problem.empty() ? "not as this program writes it" : problem) +
                                       "; kept as it was in " + FileNameOf(copy));
        }
        return;
    }
}

void Journal::Session::AppendPending(const std::vector<adif::Record>& records) {
    if (records.empty()) return;
    Append(kPendingFile, FormatRecords(records), records, false, {});
    state_->intent.reset();
    WriteState(false);
    NoteJobsDue();
}

void Journal::Session::Append(std::string_view name, std::string recordBytes, const std::vector<adif::Record>& records,
                              bool settle, const std::string& tag) {
    State& state = *state_;
    const std::string path = journal_->PathOf(name);
    OnFile(path, [&] {
        OwnFile file = OpenOwnFile(path, O_RDWR | O_APPEND, true);
        const int fd = file.handle.get();
        const off_t size = file.status.st_size;
        std::string bytes;
        // Where the file's header ends now, when the header is not the one
        // known: a new file's, or that of a file another program wrote anew.
        std::optional<std::size_t> newHeaderEnd;
        if (size == 0) {
            bytes = adif::FormatHeader(HeaderOf(name));
            newHeaderEnd = bytes.size();
        } else {
            std::optional<FileEnd>& known = state.EndOf(name);
            if (!known || !known->Matches(file.status)) {
                // Another program wrote here, or only changed the file's
                // status (the room a run reserves changes it): look at what
                // was added, or at the whole file when the part known is
                // gone.
                off_t from = 0;
                if (known && known->dev == file.status.st_dev && known->ino == file.status.st_ino &&
                    known->size <= size && TailHash(fd, known->size) == known->tailHash)
                    from = known->size;
                std::size_t whole = 0;
                const adif::File read = adif::ReadStream(
                    Reader(fd, from), [&whole](const adif::RecordView&) { ++whole; },
                    from == 0 ? adif::Start::FileStart : adif::Start::BetweenRecords, PieceFor(size - from));
                if (from == 0) newHeaderEnd = read.hasHeader ? read.headerEnd : 0;
                if (read.endsOpen) {
                    if (name == kPendingFile) {
                        // Another program's half record: the file is kept
                        // whole in a rescue copy and written again.
                        file = OwnFile{};
                        std::vector<adif::Record>& all = pending();
                        all.insert(all.end(), records.begin(), records.end());
                        state_->pendingIntact = false;
                        SavePending();
                        return;
                    }
                    bytes = CloseOpenEnd(fd, from, size, read, whole == 0);
                } else if (ReadAt(fd, size - 1, 1) != "\n") {
                    bytes = "\r\n";  // a note at the end: the records start on a line of their own
                }
            }
        }
        // The records' bytes are not copied when nothing goes before them.
        if (bytes.empty()) bytes = std::move(recordBytes);
        else bytes += recordBytes;

        Intent intent;
        intent.file = std::string(name);
        intent.dev = file.status.st_dev;
        intent.ino = file.status.st_ino;
        intent.offset = size;
        intent.length = bytes.size();
        intent.hash = Fnv(bytes);
        intent.head = bytes.substr(0, kHeadBytes);
        intent.settle = settle;
        intent.tag = tag;
        try {
            state.intent = intent;
            // The note of an append to PRINTED.ADI is flushed first: after a
            // power cut it says which contacts the records took out of
            // PENDING.ADI. A confirm's note is not: a program killed in the
            // middle finds it all the same, and the half record that only a
            // power cut can leave behind unnoted, of a contact whose confirm
            // never returned, is kept in a rescue copy. A confirm then costs
            // one flush.
            WriteState(name == kPrintedFile);
            AppendAndSync(fd, size, bytes, journal_->output());
        } catch (const Failure&) {
            state.intent.reset();
            try {
                WriteState(false);
            } catch (const Failure&) {
                // The intent stays; the next holder of the lock finds the
                // file as it was before the append and lets it be.
            }
            if (file.created) ::unlink(path.c_str());
            throw;
        }
        if (file.created) SyncDirectoryOf(path);
        struct stat status {};
        if (::fstat(fd, &status) != 0) ThrowFileError(errno);
        state.EndOf(name) = FileEnd{status.st_dev,         status.st_ino,          status.st_size,
                                    status.st_ctim.tv_sec, status.st_ctim.tv_nsec, TailHash(fd, status.st_size)};
        if (name == kPendingFile && state.pendingLoaded) {
            state.pendingBytes = ReadAt(fd, 0, status.st_size);
            if (newHeaderEnd) state.pendingHeaderEnd = HeaderEnd(state.pendingBytes, *newHeaderEnd);
            if (state.pendingIntact) state.pendingBytes.resize(state.pendingHeaderEnd);
            state.pending.insert(state.pending.end(), records.begin(), records.end());
        }
    });
}

std::string Journal::Session::CloseOpenEnd(int fd, off_t from, off_t size, const adif::File& read, bool noRecords) {
    // The text stays as it is; what follows it closes it, so that the new
    // records are read as records of their own: a value that the file
    // ends inside is filled up with blanks to its length, then the record
    // (or a header that lacks its <EOH>) is ended.
    if (read.valueShortBy > kLongestFill) throw JournalFailure(std::string(kPrintedFile) + ": damaged end", "");
    const std::string first = ReadAt(fd, 0, 1);
    // Text that does not begin with '<' and has shown neither an <EOH> nor a record is an
    // unfinished header, and so is closed with <EOH>. Anything else is closed as a record: a value
    // that lacks 3 characters gets three blanks and then " <EOR>".
    const bool header = from == 0 && !read.hasHeader && noRecords && !first.empty() && first != "<";
    std::string closer = std::string(read.valueShortBy, ' ') + (header ? " <EOH>\r\n" : " <EOR>\r\n");
    // Make sure: the file with the closer after it ends clean.
    std::string tail = ReadAt(fd, from, static_cast<std::size_t>(size - from)) + closer;
    const adif::File closed = adif::ReadEach(
        tail, [](const adif::RecordView&) {}, from == 0 ? adif::Start::FileStart : adif::Start::BetweenRecords);
    if (closed.endsOpen) throw JournalFailure(std::string(kPrintedFile) + ": damaged end", "");
    return closer;
}

void Journal::Session::RecordPrinted(const std::vector<adif::Record>& printed, const std::string& tag) {
    std::set<std::string> ids;
    bool appended = false;
    {
        const std::string today = adif::AdifDate(journal_->options().today());
        // Each record as PRINTED.ADI keeps it: sized first, so that the
        // text is made in one piece.
        const auto asPrinted = [&today](adif::Record record) {
            record.Erase(kJobField);
            record.Erase(kJobOnlyField);
            record.Erase(kJobLabelsField);
            record.Erase(kJobUnknownField);
            record.Set("QSL_SENT", "Y");
            record.Set("QSLSDATE", today, "D");
            return record;
        };
        std::size_t size = 0;
        for (const adif::Record& record : printed) size += adif::FormattedSize(asPrinted(record));
        std::string bytes;
        bytes.reserve(size);
        for (const adif::Record& record : printed) {
            if (const std::optional<std::string_view> id = record.Find(kContactIdField)) ids.emplace(*id);
            adif::AppendRecord(bytes, asPrinted(record));
        }
        appended = !bytes.empty();
        if (appended) Append(kPrintedFile, std::move(bytes), {}, true, tag);
    }
    // From here the run is recorded: what is left to do, the next holder of
    // the lock does when this fails. The records it took out of PENDING.ADI
    // are left out as the file is read.
    try {
        const std::size_t left = PendingLess([&](const auto& record) {
            const std::optional<std::string_view> id = record.Find(kContactIdField);
            return (id && ids.contains(std::string(*id))) || (!tag.empty() && record.Find(kJobField) == tag);
        });
        if (left > 0) SavePending();
        state_->intent.reset();
        WriteState(false);
    } catch (const Failure&) {
        if (!appended) throw;
    }
}

void Journal::Session::CatchUpPrinted(PrintedIndex& index) {
    const std::string path = journal_->PathOf(kPrintedFile);
    OnFile(path, [&] {
        const OwnFile file = OpenOwnFile(path, O_RDONLY, false);
        const int fd = file.handle.get();
        if (fd < 0) {
            index = PrintedIndex();
            return;
        }
        const adif::File read = journal_->ReadPrinted(index, file);
        journal_->KeepPrintedIndex(index);
        const off_t size = file.status.st_size;
        if (read.endsOpen || (size > 0 && ReadAt(fd, size - 1, 1) != "\n")) return;
        state_->printedEnd = FileEnd{file.status.st_dev,         file.status.st_ino,          size,
                                     file.status.st_ctim.tv_sec, file.status.st_ctim.tv_nsec, TailHash(fd, size)};
        WriteState(false);
    });
}

PrintedReservation Journal::Session::ReservePrinted(std::size_t bytes) {
    const std::string path = journal_->PathOf(kPrintedFile);
    return OnFile(path, [&] {
        OwnFile file = OpenOwnFile(path, O_WRONLY | O_APPEND, true);
        PrintedReservation reservation{file.created, file.status.st_dev, file.status.st_ino};
        // Sets room aside past the end of the file without changing its size, so a full disk shows
        // before labels are printed. A file system that cannot do this is accepted without a
        // reservation. `bytes` must be above 0, as fallocate refuses a length of 0.
        if (::fallocate(file.handle.get(), FALLOC_FL_KEEP_SIZE, file.status.st_size, static_cast<off_t>(bytes)) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS) {
            // Saved first, because closing and unlinking may change errno.
            const int error = errno;
            file.handle = FileHandle(-1);
            if (file.created) ::unlink(path.c_str());
            ThrowFileError(error);
        }
        return reservation;
    });
}

void Journal::DropReservation(const PrintedReservation& reservation) {
    if (!reservation.created) return;
    const std::string path = PathOf(kPrintedFile);
    struct stat status {};
    // Removes the file only if it is still empty and the very one that the reservation created. A
    // file that has received records, or was put there by someone else, stays.
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0 &&
        status.st_dev == reservation.dev && status.st_ino == reservation.ino)
        ::unlink(path.c_str());
}

namespace {

// The tags of the printer's jobs that `records` hold, but those of unknown
// fate, in the order of their first records.
std::vector<std::string> PrinterJobs(const std::vector<adif::Record>& records) {
    std::vector<std::string> tags;
    for (const adif::Record& record : records) {
        const std::string tag = record.Get(kJobField);
        if (!tag.empty() && !IsRunTag(tag) && !record.Has(kJobUnknownField) &&
            std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(tag);
    }
    return tags;
}

}  // namespace

std::vector<std::string> Journal::Session::OpenJobs() { return PrinterJobs(pending()); }

std::vector<UnsettledJob> Journal::Session::UnsettledJobs() {
    std::vector<UnsettledJob> jobs;
    for (const adif::Record& record : pending()) {
        if (!record.Has(kJobUnknownField)) continue;
        const std::string tag = record.Get(kJobField);
        auto job = std::find_if(jobs.begin(), jobs.end(), [&tag](const UnsettledJob& j) { return j.tag == tag; });
        if (job == jobs.end()) job = jobs.insert(jobs.end(), UnsettledJob{tag, record.Get(kJobLabelsField), {}});
        job->records.push_back(record);
    }
    return jobs;
}

std::size_t Journal::Session::SettleUnknownJob(const std::string& tag, bool printed) {
    std::vector<adif::Record>& records = pending();
    const auto ofJob = [&tag](const adif::Record& record) {
        return record.Has(kJobUnknownField) && record.Get(kJobField) == tag;
    };
    const auto count = static_cast<std::size_t>(std::count_if(records.begin(), records.end(), ofJob));
    if (count == 0 || tag.empty()) return 0;
    if (printed) {
        std::vector<adif::Record> job;
        std::copy_if(records.begin(), records.end(), std::back_inserter(job), ofJob);
        RecordPrinted(job, tag);
        return count;
    }
    for (auto record = records.begin(); record != records.end();) {
        if (!ofJob(*record)) {
            ++record;
            continue;
        }
        if (record->Has(kJobOnlyField)) {
            record = records.erase(record);
            continue;
        }
        for (const std::string_view field : {kJobField, kJobLabelsField, kJobUnknownField}) record->Erase(field);
        ++record;
    }
    SavePending();
    NoteOpenJobs();
    return count;
}

JobFates Journal::AskOpenJobs() {
    if (!options_.askJob) return {};
    std::vector<std::string> tags;
    {
        Session session = Lock();
        tags = session.OpenJobs();
    }
    return AskJobs(tags);
}

JobFates Journal::AskJobs(const std::vector<std::string>& tags) const {
    JobFates fates;
    if (!options_.askJob) return fates;
    for (const std::string& tag : tags) {
        if (IsRunTag(tag)) continue;
        const JobFate fate = options_.askJob(tag);
        if (fate != JobFate::Undecided) fates.emplace(tag, fate);
    }
    return fates;
}

void Journal::SettleJobsDue() {
    const std::vector<std::string> due = std::exchange(jobsDue_, {});
    if (due.empty()) return;
    // What a confirm finds out on the way is a gain; what fails here waits
    // for the next print run.
    try {
        const JobFates fates = AskJobs(due);
        if (fates.empty()) return;
        Session session = Lock();
        if (session.SettleJobs(fates)) session.SavePending();
        session.NoteOpenJobs();
    } catch (const Failure&) {}
}

bool Journal::Session::SettleJobs(const JobFates& fates) {
    std::vector<adif::Record>& records = pending();
    std::vector<std::string> tags;
    for (const adif::Record& record : records) {
        const std::string tag = record.Get(kJobField);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    }
    bool changed = false;
    for (const std::string& tag : tags) {
        JobFate fate = JobFate::Undecided;
        if (IsRunTag(tag)) {
            if (RunTagLapsed(tag)) fate = JobFate::NothingMore;
        } else if (const auto told = fates.find(tag); told != fates.end()) {
            fate = told->second;
        }
        // A job found of unknown fate waits for the operator, whatever is
        // said of it since.
        const auto marked = [&tag](const adif::Record& record) {
            return record.Get(kJobField) == tag && record.Has(kJobUnknownField);
        };
        if (std::any_of(records.begin(), records.end(), marked)) continue;
        if (fate == JobFate::Unknown) {
            // Its labels may have printed: its contacts are neither printed
            // again nor counted printed, and its labels stay used.
            for (adif::Record& record : records) {
                if (record.Get(kJobField) == tag) record.Set(kJobUnknownField, "Y");
            }
            changed = true;
        } else if (fate == JobFate::Printed) {
            std::vector<adif::Record> printed;
            for (const adif::Record& record : records) {
                if (record.Get(kJobField) == tag) printed.push_back(record);
            }
            RecordPrinted(printed, tag);
            changed = true;
        } else if (fate == JobFate::NothingMore) {
            // Nothing more of that job prints: its contacts are pending
            // again, those that stood here only for it go, and the labels it
            // took may go back to the sheet.
            std::string labels;
            for (auto record = records.begin(); record != records.end();) {
                if (record->Get(kJobField) != tag) {
                    ++record;
                    continue;
                }
                if (labels.empty()) labels = record->Get(kJobLabelsField);
                record->Erase(kJobLabelsField);
                if (IsRunTag(tag)) ++mended_.claimsReleased;
                if (record->Has(kJobOnlyField)) {
                    record = records.erase(record);
                    continue;
                }
                record->Erase(kJobField);
                ++record;
            }
            if (!labels.empty() && journal_->options().labelsBack) journal_->options().labelsBack(labels);
            changed = true;
        }
    }
    return changed;
}

void Journal::Session::NoteOpenJobs() {
    std::vector<std::string> jobs = OpenJobs();
    if (jobs == state_->openJobs) return;
    state_->openJobs = std::move(jobs);
    WriteState(false);
}

void Journal::Session::NoteJobsDue() {
    State& state = *state_;
    if (state.openJobs.empty() || !journal_->options().askJob) return;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (now >= state.askedAt && now - state.askedAt < kAskEvery.count()) return;
    state.askedAt = now;
    try {
        WriteState(false);
    } catch (const Failure&) {
        return;  // asked about at the next confirm
    }
    journal_->jobsDue_ = state.openJobs;
}

}  // namespace qsl
