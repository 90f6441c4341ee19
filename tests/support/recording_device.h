// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A printer of the tests' own: keeps every byte, notes the column count at
// each carriage return, and can fail (run out of paper, say) once it has
// taken a given number of bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "files/failure.h"
#include "printer/printer_port.h"

namespace qsl::test {

class RecordingDevice : public PrinterDevice {
public:
    void Send(std::uint8_t byte) override {
        if (bytes.size() == failAfter) throw Failure(failure);
        // The port counts a byte after the device took it, so at a CR the
        // count is still that of the line it ends.
        if (byte == '\r' && port != nullptr) columnsAtLineEnd.push_back(port->printColumn());
        bytes.push_back(static_cast<char>(byte));
    }

    std::string bytes;
    std::vector<int> columnsAtLineEnd;
    const PrinterPort* port = nullptr;
    std::size_t failAfter = static_cast<std::size_t>(-1);
    std::string failure = "Out of paper";
};

}  // namespace qsl::test
