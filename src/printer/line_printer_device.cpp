// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/line_printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "files/failure.h"
#include "files/file_error.h"
#include "files/safe_file.h"
#include "files/station_path.h"

namespace qsl {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A device that claims to be ready but still refuses the byte (the parallel
// port driver has no poll of its own) is asked again after this long, so the
// wait does not spin.
constexpr milliseconds kRetryPause{10};
// The longest wait between two looks at whatever else may need the program.
constexpr milliseconds kWaitSlice{100};
// The most handed to one write: a device takes a document in pieces.
constexpr std::size_t kLargestWrite = 16 * 1024;

[[noreturn]] void Fail(const char* message) { throw Failure(message); }

// Why `candidate` cannot be used, from `state` ("is a directory", "leads
// to nothing"), told of the link when it is one: "a link to gone, which
// leads to nothing"; else of the entry itself: "a directory".
std::string WhyUnusable(const std::string& candidate, std::string_view state) {
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(candidate.c_str(), target.data(), target.size() - 1);
    if (length > 0)
        return "a link to " + std::string(target.data(), static_cast<std::size_t>(length)) + ", which " +
               std::string(state);
    if (state.starts_with("is ")) state.remove_prefix(3);
    return std::string(state);
}

// Why `candidate`, whose entry exists, could not be opened: `error`.
std::string WhyNotOpened(const std::string& candidate, int error) {
    struct stat target {};
    const bool pipe = ::stat(candidate.c_str(), &target) == 0 && S_ISFIFO(target.st_mode);
    switch (error) {
        case ENOENT: return WhyUnusable(candidate, "leads to nothing");
        case EISDIR: return WhyUnusable(candidate, "is a directory");
        case ENXIO:
            return WhyUnusable(candidate, pipe ? "is a named pipe that nobody reads" : "has no device behind it");
        case EACCES:
        case EPERM:
        case EROFS: return WhyUnusable(candidate, "may not be written");
        default: return std::strerror(error);
    }
}

// Whether the terminal device `opened` (open as `fd`) is the one the program
// runs in, /dev/tty or that of a standard stream: printer bytes there would
// land on the screen.
bool IsOwnTerminal(int fd, const struct stat& opened) {
    if (!S_ISCHR(opened.st_mode) || ::isatty(fd) == 0) return false;
    if (opened.st_rdev == makedev(5, 0)) return true;
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat status {};
        if (::fstat(stream, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == opened.st_rdev) return true;
    }
    return false;
}

// Keeps `document` in a new file beside `entry`, NAME-N.pdf, N one past the
// highest such number there; returns its path. The temporary copies that
// runs killed while they kept theirs left there go.
std::string KeepOnItsOwn(const std::string& entry, std::string_view document) {
    const std::filesystem::path path(entry);
    const std::string stem = path.filename().string() + "-";
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    unsigned long highest = 0;
    std::set<std::string> leftOf;  // the kept files whose temporary copies stand there
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = item.path().filename().string();
        if (!name.starts_with(stem)) continue;
        if (const std::size_t copy = name.find(".pdf.tmp"); copy != std::string::npos)
            leftOf.insert(name.substr(0, copy + 4));
        if (!name.ends_with(".pdf")) continue;
        const std::string digits = name.substr(stem.size(), name.size() - stem.size() - 4);
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        highest = std::max(highest, std::stoul(digits));
    }
    for (const std::string& kept : leftOf) RemoveStaleTemporaries(StationPath(path.parent_path().string(), kept));
    FileOutput output;
    for (unsigned long number = highest + 1;; ++number) {
        const std::string kept = StationPath(path.parent_path().string(), stem + std::to_string(number) + ".pdf");
        if (CreateNewFile(kept, document, output)) return kept;
    }
}

}  // namespace

void LinePrinterDevice::Unavailable(std::string why) {
    reason_ = std::move(why);
    Fail("Device unavailable");
}

LinePrinterDevice::LinePrinterDevice(std::vector<std::string> candidates, milliseconds timeout,
                                     std::function<void()> whileWaiting)
    : candidates_(std::move(candidates)), timeout_(timeout), whileWaiting_(std::move(whileWaiting)) {}

LinePrinterDevice::~LinePrinterDevice() { Close(); }

void LinePrinterDevice::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    parallelPort_ = false;
    printer_ = false;
}

std::string LinePrinterDevice::deviceName() const {
    for (const std::string& candidate : candidates_) {
        struct stat entry {};
        if (::lstat(candidate.c_str(), &entry) == 0) return candidate;
    }
    return candidates_.empty() ? std::string() : candidates_.front();
}

const std::string& LinePrinterDevice::Chosen() {
    // The first candidate whose entry exists is the printer, even when it
    // then cannot be opened (a dangling link, a pipe nobody reads).
    std::string tried;
    for (const std::string& candidate : candidates_) {
        struct stat entry {};
        if (::lstat(candidate.c_str(), &entry) == 0) return candidate;
        tried += (tried.empty() ? "" : ", ") + candidate;
    }
    Unavailable("none of " + tried + " is there");
}

void LinePrinterDevice::Open() {
    const std::string& chosen = Chosen();
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    struct stat target {};
    if (::stat(chosen.c_str(), &target) == 0 && S_ISREG(target.st_mode)) flags |= O_APPEND;
    const int fd = ::open(chosen.c_str(), flags);
    if (fd < 0) Unavailable(WhyNotOpened(chosen, errno));
    fd_ = fd;

    struct stat opened {};
    if (::fstat(fd_, &opened) != 0) opened = target;
    const char* refused = nullptr;
    // Without a single write bit the printer is read-only, also for root,
    // whom open(2) lets through: as with the profile file.
    if ((opened.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) refused = "is read-only";
    else if (IsOwnTerminal(fd_, opened)) refused = "is the terminal the program runs in";
    if (refused != nullptr) {
        Close();
        Unavailable(WhyUnusable(chosen, refused));
    }
    // The kernel's USB printers (usblp) tell a printer out of paper by a
    // write refused for want of room, as a full disk does.
    constexpr unsigned kUsbPrinterMajor = 180;
    printer_ = S_ISCHR(opened.st_mode) && major(opened.st_rdev) == kUsbPrinterMajor;
    int status = 0;
    if (S_ISCHR(opened.st_mode) && ::ioctl(fd_, LPGETSTATUS, &status) == 0) {
        parallelPort_ = true;
        printer_ = true;
        // Without this the driver retries a stuck printer for ever instead of
        // reporting it.
        ::ioctl(fd_, LPABORT, 1);
        try {
            CheckPortStatus();
        } catch (...) {
            Close();
            throw;
        }
    }
}

void LinePrinterDevice::CheckPortStatus() {
    int status = 0;
    if (::ioctl(fd_, LPGETSTATUS, &status) != 0) return;
    if ((status & LP_POUTPA) != 0) Fail("Out of paper");
    if ((status & LP_PSELECD) == 0) Fail("Device timeout");
    if ((status & LP_PERRORP) == 0) Fail("Device fault");  // the error line is active low
}

void LinePrinterDevice::WriteFailed(int error) {
    if (parallelPort_) CheckPortStatus();
    if (error == ENXIO || error == ENODEV || error == ENOENT || error == EACCES || error == EPIPE) {
        // The device is gone: the next byte looks for it anew.
        Close();
    }
    FailFor(error, printer_);
}

void LinePrinterDevice::FailFor(int error, bool printer) {
    switch (error) {
        case ENOSPC: Fail(printer ? "Out of paper" : "Disk full");
        case EDQUOT: Fail("Disk full");
        case EIO: Fail("Device fault");
        case EPIPE: Unavailable("a named pipe whose reader left");
        case ENXIO:
        case ENODEV:
        case ENOENT:
        case EACCES: Unavailable(std::strerror(error));
        default: Fail("Device I/O error");
    }
}

void LinePrinterDevice::Write(std::string_view bytes) {
    if (fd_ < 0) Open();
    while (!bytes.empty()) {
        // A device that takes every byte at once (a plain file) must not
        // hold up a stop from outside either: a look between writes now
        // and then.
        if (whileWaiting_ && Clock::now() - lastLook_ >= kWaitSlice) {
            lastLook_ = Clock::now();
            whileWaiting_();
        }
        // Each write has the whole timeout to be taken in.
        const Clock::time_point deadline = Clock::now() + timeout_;
        bool refusedWhenReady = false;
        for (;;) {
            const ssize_t written = ::write(fd_, bytes.data(), std::min(bytes.size(), kLargestWrite));
            if (written > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(written));
                break;
            }
            const int error = written < 0 ? errno : EAGAIN;
            if (error == EINTR) continue;
            if (error != EAGAIN && error != EWOULDBLOCK) WriteFailed(error);
            if (parallelPort_) CheckPortStatus();

            const Clock::time_point now = Clock::now();
            if (now >= deadline) Fail("Device timeout");
            const milliseconds left = std::min(std::chrono::ceil<milliseconds>(deadline - now), kWaitSlice);
            if (refusedWhenReady) {
                std::this_thread::sleep_for(std::min(left, kRetryPause));
            } else {
                pollfd ready{fd_, POLLOUT, 0};
                refusedWhenReady = ::poll(&ready, 1, static_cast<int>(left.count())) > 0;
            }
            if (whileWaiting_) {
                lastLook_ = Clock::now();
                whileWaiting_();
            }
        }
    }
}

void LinePrinterDevice::TakeTurn() {
    const Clock::time_point deadline = Clock::now() + timeout_;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // A device that has no locks is written as it comes.
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        if (Clock::now() >= deadline) {
            reason_ = "another run is printing there";
            Fail("Device timeout");
        }
        std::this_thread::sleep_for(kRetryPause);
        if (whileWaiting_) whileWaiting_();
    }
}

JobEnd LinePrinterDevice::PrintDocument(std::string_view document, DocumentFormat format, std::string_view) {
    reason_.clear();
    kept_.clear();
    const std::string& chosen = Chosen();
    struct stat target {};
    if (format == DocumentFormat::Pdf && ::stat(chosen.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
        // Held open, the device would go on writing into the file replaced.
        Close();
        if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Unavailable(WhyUnusable(chosen, "is read-only"));
        if (whileWaiting_) whileWaiting_();
        try {
            ReplaceFileWhole(chosen, document);
            kept_ = KeepOnItsOwn(chosen, document);
        } catch (const FileFailure& failure) {
            // A file that may not be written is a printer that cannot be used.
            const int error = failure.error();
            if (error == EACCES || error == EROFS || error == EPERM || error == EISDIR)
                Unavailable(WhyUnusable(chosen, "may not be written"));
            FailFor(error);
        }
        return JobEnd::Delivered;
    }
    if (fd_ < 0) Open();
    TakeTurn();
    struct TurnOver {
        const int& fd;
        ~TurnOver() {
            if (fd >= 0) ::flock(fd, LOCK_UN);
        }
    } turnOver{fd_};
    Write(document);
    return JobEnd::Delivered;
}

}  // namespace qsl
