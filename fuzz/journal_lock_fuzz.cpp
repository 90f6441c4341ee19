// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the journal as the state in JOURNAL.LCK, which the
// next holder of the lock reads and acts on (a half append to cut back, the
// ends of the files, the print jobs still open). Half of the inputs get the
// check line the journal writes under its state, so that what is behind the
// check is reached too. Whatever the file holds, the lock is taken and the
// contact files are left whole: what the journal mends is only its own
// append, which no input here made; and the state it leaves behind is taken
// by the next holder as it is.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/failure.h"
#include "fuzz_check.h"
#include "journal/fnv_hash.h"
#include "journal/station_journal.h"

using qsl::fuzz::Require;

namespace {

constexpr std::string_view kPending = "qslprint\r\n<EOH>\r\n<CALL:5>Q1ABC <QSO_DATE:8>20261221 <EOR>\r\n";
constexpr std::string_view kPrinted = "qslprint\r\n<EOH>\r\n<CALL:5>Q2XYZ <QSO_DATE:8>20261220 <EOR>\r\n";

// A station directory of the target's own, in memory where there is one,
// removed at the end.
class StationDirectory {
public:
    StationDirectory() {
        path_ = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/qsl-fuzz-XXXXXX");
        Require(::mkdtemp(path_.data()) != nullptr, "a directory for the station");
    }
    ~StationDirectory() {
        for (std::string_view name : {qsl::kJournalLockFile, qsl::kPendingFile, qsl::kPrintedFile})
            ::unlink((path_ + "/" + std::string(name)).c_str());
        ::rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& Station() {
    static const StationDirectory directory;
    return directory.path();
}

void Put(const std::string& name, std::string_view bytes) {
    const std::string path = Station() + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0, "the station's file opens");
    Require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "the file is written");
    ::close(fd);
}

std::string Get(const std::string& name) {
    const std::string path = Station() + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    if (fd < 0) return bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string state(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 2 == 0) {
        state = state.substr(1);
        if (!state.ends_with('\n')) state += '\n';
        state += "check " + std::to_string(qsl::Fnv(state)) + "\n";
    }
    Put(std::string(qsl::kJournalLockFile), state);
    Put(std::string(qsl::kPendingFile), kPending);
    Put(std::string(qsl::kPrintedFile), kPrinted);

    qsl::JournalOptions options;
    options.directory = Station();
    options.lockWait = std::chrono::milliseconds(0);
    qsl::Journal journal(options);
    try {
        const qsl::Journal::Session session = journal.Lock();
    } catch (const qsl::Failure&) {
        Require(false, "the lock is taken whatever its state holds");
    }
    Require(Get(std::string(qsl::kPendingFile)) == kPending, "PENDING.ADI is left whole");
    Require(Get(std::string(qsl::kPrintedFile)) == kPrinted, "PRINTED.ADI is left whole");
    try {
        const qsl::Journal::Session again = journal.Lock();
    } catch (const qsl::Failure&) {
        Require(false, "the state a session leaves is taken by the next");
    }
    return 0;
}
