#pragma once
// A printer of the tests' own: keeps every byte, notes the column count at
// each carriage return, and can run out of paper after a given byte.

#include <cstdint>
#include <string>
#include <vector>

#include "core/failure.h"
#include "labels/printer_port.h"

namespace qsl::test {

class RecordingDevice : public PrinterDevice {
public:
    void Send(std::uint8_t byte) override {
        if (bytes.size() == paperLeft) throw Failure("Out of paper");
        // The port counts a byte after the device took it, so at a CR the
        // count is still that of the line it ends.
        if (byte == '\r' && port != nullptr) columnsAtLineEnd.push_back(port->printColumn());
        bytes.push_back(static_cast<char>(byte));
    }

    std::string bytes;
    std::vector<int> columnsAtLineEnd;
    const PrinterPort* port = nullptr;
    std::size_t paperLeft = static_cast<std::size_t>(-1);
};

}  // namespace qsl::test
