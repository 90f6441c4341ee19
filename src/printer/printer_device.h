// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the printer's bytes go: the line printer device, a CUPS queue, or
// whatever a test puts in their place.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "printer/print_job.h"

namespace qsl {

// Told the tag of a print job as soon as the job exists, before any of its
// bytes can print (see PrinterDevice::SetJobStarted).
using JobStarted = std::function<void(const std::string& tag)>;

// What the bytes of a job are.
enum class DocumentFormat {
    Raw,  // printer bytes (the strip's ESC/P), passed on unchanged
    Pdf,  // a PDF document of label pages
};

// Send() either takes the byte or throws Failure with the printer's message
// ("Device timeout", "Out of paper", ...).
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    virtual void Send(std::uint8_t byte) = 0;
    // The end of a label run or an alignment grid: a device that sends its
    // bytes in jobs closes the job here and waits a while for it to print.
    // A device that writes each byte at once has delivered the run by now.
    // Throws as Send.
    virtual JobEnd EndJob() { return JobEnd::Delivered; }
    // A whole document (a run of page labels) as one job of its own, in
    // `format`, ended as EndJob ends a run. Throws as Send and EndJob. A
    // device without jobs takes its bytes as it takes a run's.
    virtual JobEnd PrintDocument(std::string_view document, DocumentFormat /*format*/) {
        for (const char byte : document) Send(static_cast<std::uint8_t>(byte));
        return EndJob();
    }
    // The job that the current or last run went into, as a tag that
    // AskPrintJob understands ("cups:labels:17"); empty for a device that
    // prints each byte as it comes, and after a failure that left nothing
    // to print later.
    virtual std::string jobTag() const { return {}; }
    // `started` is called with the tag of each job the device opens from
    // now on, before any byte of it is sent; when it throws, the job is
    // cancelled and the exception goes on. An empty function calls nothing.
    virtual void SetJobStarted(JobStarted) {}
};

}  // namespace qsl
