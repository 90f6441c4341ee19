#pragma once
// Where the printer's bytes go: the line printer device, a CUPS queue, or
// whatever a test puts in their place.

#include <cstdint>

namespace qsl {

// Send() either takes the byte or throws Failure with the printer's message
// ("Device timeout", "Out of paper", ...).
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    virtual void Send(std::uint8_t byte) = 0;
    // The end of a label run or an alignment grid: a device that sends its
    // bytes in jobs closes the job here. Throws as Send.
    virtual void EndJob() {}
};

}  // namespace qsl
