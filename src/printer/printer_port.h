// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one channel to the printer: every byte straight to the device, with the
// column count, the 80-column width rule and CR LF line ends.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "printer/printer_device.h"

namespace qsl {

class PrinterPort {
public:
    static constexpr int lineWidth = 80;

    explicit PrinterPort(PrinterDevice& device) : device_(device) {}

    // One item: the width check, then its bytes. No line end.
    void PrintText(std::string_view text);
    // PrintText, then CR LF.
    void PrintLine(std::string_view text);
    // The run is over: whatever the device holds for it is printed now.
    // Delivered, or Queued: its job is still printing when the wait ran out.
    JobEnd EndJob() { return device_.EndJob(); }
    // A whole document as one job (PrinterDevice::PrintDocument). It is no
    // printer line: the column count stays as it was.
    JobEnd PrintDocument(std::string_view document, DocumentFormat format) {
        return device_.PrintDocument(document, format);
    }
    // The device's job of the current or last run (PrinterDevice::jobTag).
    std::string jobTag() const { return device_.jobTag(); }
    void SetJobStarted(JobStarted started) { device_.SetJobStarted(std::move(started)); }

    std::uint8_t printColumn() const { return printColumn_; }

private:
    void SendByte(std::uint8_t byte);
    void LineEnd();

    PrinterDevice& device_;
    std::uint8_t printColumn_ = 0;
};

}  // namespace qsl
