// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a station's labels go: a CUPS queue when the station directory's
// LPT1 is a symbolic link to "cups:QUEUE" (or "cups:" for the default
// destination), and otherwise the first of the LPT1 entry (a device, a link
// to one, a named pipe or a plain file), the parallel and the USB printer
// device that exists. qslprint and qsladif look the same way.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/station_path.h"
#include "printer/cups_printer.h"
#include "printer/line_printer_device.h"
#include "printer/printer_device.h"

namespace qsl {

// The station directory's entry for its printer.
inline constexpr const char* kPrinterEntryName = "LPT1";

// The printer candidates of the station in `stationDirectory`, in the order
// they are tried.
inline std::vector<std::string> StationPrinters(const std::string& stationDirectory = ".") {
    return {StationPath(stationDirectory, kPrinterEntryName), "/dev/lp0", "/dev/usb/lp0"};
}

class StationPrinter : public PrinterDevice {
public:
    // `candidates` as for LinePrinterDevice; the first one is the entry that
    // may name a CUPS queue.
    explicit StationPrinter(std::vector<std::string> candidates = StationPrinters(),
                            std::chrono::milliseconds timeout = std::chrono::seconds(20),
                            std::function<void()> whileWaiting = {});

    // To the CUPS queue that LPT1 links to, or else to the line printer
    // device (which replaces a plain file with a PDF). The choice is made
    // again for every document, unless the line printer device is open
    // already (it stays open).
    JobEnd PrintDocument(std::string_view document, DocumentFormat format, std::string_view media = {}) override;
    JobEnd PrintSpooled(const DocumentSpool& document, DocumentFormat format, std::string_view media = {}) override;
    // The CUPS job of the current or last run; empty when that run went to
    // the line printer device.
    std::string jobTag() const override;
    void SetJobStarted(JobStarted started) override;
    // CUPS's own words for the last failure of a CUPS run (CupsPrinter::
    // failureReason), or the line printer device's account of why it
    // cannot be used.
    std::string failureReason() const override { return cupsRun_ ? cups_->failureReason() : line_.failureReason(); }
    // "cups:QUEUE" for a CUPS run, else the line printer device's.
    std::string deviceName() const override;
    // The file the line printer device kept the last document in, if any.
    std::string keptFile() const override { return cupsRun_ ? std::string() : line_.keptFile(); }

private:
    // The CUPS queue of the run that starts now, made or kept as LPT1 names
    // it; null when the run goes to the line printer device.
    CupsPrinter* CupsForRun();

    std::string linkEntry_;
    std::chrono::milliseconds timeout_;
    std::function<void()> whileWaiting_;
    JobStarted jobStarted_;
    LinePrinterDevice line_;
    std::unique_ptr<CupsPrinter> cups_;
    bool cupsRun_ = false;  // the current or last run went to cups_
};

}  // namespace qsl
