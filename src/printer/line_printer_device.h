// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer on a Linux machine: the first of a list of candidates that
// exists (a station's are StationPrinters, in station_printer.h), opened at
// the first byte and kept open.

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
    // stays open: a plain file is appended to), once no other run of any
    // program writes there. Throws Failure("Device timeout"), ("Out of
    // paper"), ("Device fault"), ("Device unavailable") or ("Device I/O
    // error").
    //
    // A PDF to a plain file replaces the file whole, by the safe save
    // (a temporary file beside it, flushed, renamed over it), so that the
    // file holds one document, the last; the device is closed first, and
    // the next document opens the new file. Each such PDF is kept as well
    // in a new file of its own beside the entry, NAME-N.pdf (N one past the
    // highest there), so that no run's PDF is lost to a later run. A save that fails leaves the
    // old file whole and throws the printer's message for the disk's error
    // (a full disk "Disk full", as for a run's bytes).
    // The device takes the document as it is: `media` is the printer's own.
    JobEnd PrintDocument(std::string_view document, DocumentFormat format, std::string_view media = {}) override;
    // Why the printer was "Device unavailable" the last time: "a directory",
    // "a link to gone, which leads to nothing", "read-only", ...
    std::string failureReason() const override { return reason_; }
    // The NAME-N.pdf that the last document was kept in, or empty.
    std::string keptFile() const override { return kept_; }

    bool isOpen() const { return fd_ >= 0; }
    // The candidate that is the printer, or the first when none exists.
    std::string deviceName() const override;

private:
    // The candidate that is the printer: the first whose entry exists.
    // Throws Failure("Device unavailable") when none does.
    const std::string& Chosen();
    void Open();
    // Waits, as for a byte, until no other run writes to the device: a run
    // holds the device's own lock (flock) for as long as its document is
    // written, so that two runs into one pipe or file never run into each
    // other. Throws Failure("Device timeout") when the other run keeps it.
    void TakeTurn();
    // Writes `bytes` at once, opening the device first if it is not open.
    void Write(std::string_view bytes);
    void Close();
    // Raises the failure that the parallel port's status lines show, if any.
    void CheckPortStatus();
    // Raises the failure for a write that the device refused with `error`.
    [[noreturn]] void WriteFailed(int error);
    // The printer's message for a write that failed with `error`; no room
    // left is "Out of paper" from a printer, "Disk full" from a file or any
    // other device.
    [[noreturn]] void FailFor(int error, bool printer = false);
    // Throws Failure("Device unavailable"), `why` kept for failureReason().
    [[noreturn]] void Unavailable(std::string why);

    std::vector<std::string> candidates_;
    std::chrono::milliseconds timeout_;
    std::function<void()> whileWaiting_;
    int fd_ = -1;
    bool parallelPort_ = false;
    bool printer_ = false;  // the open device is a printer's port (parallel or USB), not a file
    std::string reason_;
    std::string kept_;
    std::chrono::steady_clock::time_point lastLook_{};  // whileWaiting_ last called
};

}  // namespace qsl
