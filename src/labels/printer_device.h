#pragma once
// Where the printer's bytes go: the line printer device, a CUPS queue, or
// whatever a test puts in their place.

#include <cstdint>
#include <functional>
#include <string>

#include "core/print_job.h"

namespace qsl {

// Told the tag of a print job as soon as the job exists, before any of its
// bytes can print (see PrinterDevice::SetJobStarted).
using JobStarted = std::function<void(const std::string& tag)>;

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
