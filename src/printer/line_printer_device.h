// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer on a Linux machine: the first of a list of candidates that
// exists (a station's are StationPrinters, in station_printer.h), opened at
// the first byte and kept open.

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_device.h"

namespace qsl {

class LinePrinterDevice : public PrinterDevice {
public:
    // `whileWaiting` is called again and again while the device keeps the
    // document waiting, and between writes at least every 100 ms, so that a
    // stop from outside is held up neither by a slow or stuck printer nor by
    // a long run; it may throw to end the run. Each write has `timeout` to
    // be taken in.
    explicit LinePrinterDevice(std::vector<std::string> candidates,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20),
                               std::function<void()> whileWaiting = {});
    ~LinePrinterDevice() override;
    LinePrinterDevice(const LinePrinterDevice&) = delete;
    LinePrinterDevice& operator=(const LinePrinterDevice&) = delete;

    // Writes the document, opening the device first if it is not open (it
    // stays open: a plain file is appended to). Throws Failure("Device
    // timeout"), ("Out of paper"), ("Device fault"), ("Device unavailable"),
    // ("Device I/O error"), or ("Disk full") when the printer is a file on a
    // disk (or /dev/full) that has no room left; failureReason() then names
    // the device and, when it cannot be used, why.
    //
    // A PDF to a plain file replaces the file whole, by the safe save
    // (a temporary file beside it, flushed, renamed over it), so that the
    // file holds one document, the last; the device is closed first, and
    // the next document opens the new file. A save that fails leaves the
    // old file whole and throws the printer's message for the disk's error.
    // The device takes the document as it is: `media` is the printer's own.
    JobEnd PrintDocument(std::string_view document, DocumentFormat format, std::string_view media = {}) override;
    // The device of the last failure, as the candidate names it, and why
    // it could not be used ("LPT1 is read-only").
    std::string failureReason() const override { return reason_; }

    bool isOpen() const { return fd_ >= 0; }

private:
    // The candidate that is the printer: the first whose entry exists.
    // Throws Failure("Device unavailable") when none does.
    const std::string& Chosen();
    void Open();
    // Writes `bytes` at once, opening the device first if it is not open.
    void Write(std::string_view bytes);
    void Close();
    // Refuses the device just opened when it may not be written or is the
    // program's own terminal.
    void RefuseUnusable(const struct stat& opened);
    // Raises the failure that the parallel port's status lines show, if any.
    void CheckPortStatus();
    // Raises the failure for a write that the device refused with `error`.
    [[noreturn]] void WriteFailed(int error);
    // The printer's message for a write that failed with `error`.
    [[noreturn]] void FailFor(int error);
    // Throws Failure(message), with `reason` kept for failureReason().
    [[noreturn]] void Fail(const char* message, std::string reason);

    std::vector<std::string> candidates_;
    std::chrono::milliseconds timeout_;
    std::function<void()> whileWaiting_;
    int fd_ = -1;
    std::string device_;  // the candidate open, as named
    bool parallelPort_ = false;
    // A plain file, a block device or a memory device such as /dev/full:
    // no room left there is a full disk, not a printer out of paper.
    bool onDisk_ = false;
    std::string reason_;
    std::chrono::steady_clock::time_point lastLook_{};  // whileWaiting_ last called
};

}  // namespace qsl
