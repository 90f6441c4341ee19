// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a run's document goes: the line printer device, a CUPS queue, or
// whatever a test puts in their place. A document reaches the device whole,
// as one job, in a few large writes.

#include <functional>
#include <string>
#include <string_view>

#include "printer/document_spool.h"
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

class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    // The document as one job in `format`: a label run or an alignment
    // test. Delivered once the device took every byte (a device that prints
    // as it takes them) or the job printed within the wait; Queued when the
    // job is whole at the printer and still printing. Throws Failure with
    // the printer's message ("Device timeout", "Out of paper", ...); the
    // run stops there and is not resumed. `media` names the paper a page
    // document is for (a PWG media name, "iso_a4_210x297mm"), for a printer
    // that chooses its paper and would otherwise scale the pages to its own;
    // empty for the strip.
    virtual JobEnd PrintDocument(std::string_view document, DocumentFormat format, std::string_view media = {}) = 0;
    // The same for a document spooled as it was made (a page run's PDF):
    // a device that sends a job in pieces reads it back a piece at a time;
    // by default it is read back whole and printed as above.
    virtual JobEnd PrintSpooled(const DocumentSpool& document, DocumentFormat format, std::string_view media = {}) {
        return PrintDocument(document.Whole(), format, media);
    }
    // The job that the current or last run went into, as a tag that
    // AskPrintJob understands ("cups:labels:17"); empty for a device that
    // prints each byte as it comes, and after a failure that left nothing
    // to print later.
    virtual std::string jobTag() const { return {}; }
    // What the printer's side said of the last failure in its own words
    // (CUPS's reason), or nothing.
    virtual std::string failureReason() const { return {}; }
    // The device the current or last document went to, or was to go to,
    // for a message ("LPT1", "/dev/usb/lp0", "cups:labels"); empty when it
    // has no name of its own.
    virtual std::string deviceName() const { return {}; }
    // The file of its own that the last document was kept in, for the
    // operator to print later ("LPT1-3.pdf"); empty when the device keeps
    // none.
    virtual std::string keptFile() const { return {}; }
    // `started` is called with the tag of each job the device opens from
    // now on, before any byte of it is sent; when it throws, the job is
    // cancelled and the exception goes on. An empty function calls nothing.
    virtual void SetJobStarted(JobStarted) {}
};

}  // namespace qsl
