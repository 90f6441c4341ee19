/*
 * Keeps the pending and printed contacts on disk in step with those in memory. A confirmed contact
 * joins both pending_ and batch_, and the whole pending list is written again; after a print run
 * the batch is appended to the printed file first and only then taken off the pending list.
 * LoadOnce has to succeed before the pending file is rewritten, since the rewrite holds nothing
 * but what is in memory.
 */
#include "logging/station_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>

#include "core/failure.h"
#include "core/file_error.h"
#include "logging/contact_adif.h"

namespace qsl {

namespace {

// The header of the files this program writes.
adif::File StationFileHeader(std::string_view what) {
    adif::File file;
    file.hasHeader = true;
    file.headerText = "qslprint " + std::string(what);
    file.headerFields = {{"ADIF_VER", "3.1.4", ""}, {"PROGRAMID", "qslprint", ""}};
    return file;
}

}  // namespace

std::string ReadWholeFile(const std::string& path, bool* missing) {
    if (missing != nullptr) *missing = false;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT && missing != nullptr) {
            *missing = true;
            return {};
        }
        ThrowFileError(errno);
    }
    std::string bytes;
    struct stat status {};
    // The size only saves reallocations; the loop below reads to the end of the file whatever
    // fstat said.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) bytes.reserve(static_cast<std::size_t>(status.st_size));
    char block[65536];
    for (;;) {
        const ssize_t count = ::read(fd, block, sizeof block);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            // Saved first because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            ThrowFileError(error);
        }
        if (count == 0) break;
        bytes.append(block, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return bytes;
}

adif::Date TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    // tm_year counts from 1900 and tm_mon from 0: 124 and 2 mean March 2024.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

adif::File ReadStationFile(const std::string& path, std::string* bytes) {
    bool missing = false;
    std::string content = ReadWholeFile(path, &missing);
    adif::File file = adif::Read(content);
    if (bytes != nullptr) *bytes = std::move(content);
    return file;
}

void WritePending(const std::string& path, const std::vector<adif::Record>& records, FileOutput& output) {
    adif::File file = StationFileHeader("contacts confirmed, labels not printed yet");
    file.records = records;
    ReplaceFileWhole(path, adif::Write(file), output);
}

void AppendPrinted(const std::string& path, const std::vector<adif::Record>& records, const adif::Date& printedOn,
                   FileOutput& output) {
    std::string bytes;
    if (::access(path.c_str(), F_OK) != 0) bytes = adif::FormatHeader(StationFileHeader("labels printed"));
    // Each record is a copy, so the caller's batch keeps its own QSL_SENT.
    for (adif::Record record : records) {
        record.Set("QSL_SENT", "Y");
        record.Set("QSLSDATE", adif::AdifDate(printedOn), "D");
        bytes += adif::FormatRecord(record);
    }
    AppendDurably(path, bytes, adif::WholeLength, output);
}

// Counts the printed records by identity, so duplicates are removed one for one: with two equal
// contacts pending and one printed, the first is dropped and the second stays.
std::vector<adif::Record> WithoutPrinted(std::vector<adif::Record> pending, const std::vector<adif::Record>& printed) {
    std::map<std::string, int> toRemove;
    for (const adif::Record& record : printed) ++toRemove[ContactIdentity(record)];
    std::vector<adif::Record> kept;
    for (adif::Record& record : pending) {
        auto found = toRemove.find(ContactIdentity(record));
        if (found != toRemove.end() && found->second > 0) {
            --found->second;
            continue;
        }
        kept.push_back(std::move(record));
    }
    return kept;
}

StationLog::StationLog(std::string directory, FileOutput* output, std::function<adif::Date()> today)
    : directory_(std::move(directory)), output_(output ? *output : defaultOutput_), today_(std::move(today)) {}

void StationLog::LoadOnce() {
    if (loaded_) return;
    const std::string path = StationPath(directory_, kPendingFile);
    std::string bytes;
    adif::File file = ReadStationFile(path, &bytes);
    // Comes before anything rewrites the pending file; if this copy throws, loaded_ is still false
    // and the load is tried again next time.
    if (!file.problems.empty()) ReplaceFileWhole(path + ".broken", bytes, output_);
    // Contacts keyed since a failed load stay after the earlier ones.
    file.records.insert(file.records.end(), pending_.begin(), pending_.end());
    pending_ = std::move(file.records);
    loaded_ = true;
}

void StationLog::WritePendingNow() {
    LoadOnce();
    WritePending(StationPath(directory_, kPendingFile), pending_, output_);
}

void StationLog::Confirmed(const ContactRecord& contact, const StationProfile& profile) {
    adif::Record record = ContactToRecord(contact, profile, today_().year);
    // Stored in memory before the write, so a refused disk does not lose the contact. LoadOnce
    // then puts it behind those from the file.
    pending_.push_back(record);
    batch_.push_back(std::move(record));
    WritePendingNow();
}

void StationLog::Printed() {
    if (batch_.empty()) return;
    LoadOnce();
    // Appending comes before removal: a crash between the two leaves a contact in both files
    // rather than in neither. If this throws, the batch is still whole for another try.
    AppendPrinted(StationPath(directory_, kPrintedFile), batch_, today_(), output_);
    pending_ = WithoutPrinted(std::move(pending_), batch_);
    // Cleared before the rewrite, so that a failure there cannot lead to the same labels being
    // appended twice.
    batch_.clear();
    WritePendingNow();
}

}  // namespace qsl
