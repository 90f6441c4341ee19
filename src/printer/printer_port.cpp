// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_port.h"

namespace qsl {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kFirstPrintable = 32;

}  // namespace

void PrinterPort::PrintText(std::string_view text) {
    // An item that would not fit on what is left of a started line goes to
    // the next one; at column 0 it starts at once, however long it is.
    if (printColumn_ > 0 && text.size() > static_cast<std::size_t>(lineWidth - printColumn_)) LineEnd();
    for (const char byte : text) SendByte(static_cast<std::uint8_t>(byte));
}

void PrinterPort::PrintLine(std::string_view text) {
    PrintText(text);
    LineEnd();
}

void PrinterPort::SendByte(std::uint8_t byte) {
    device_.Send(byte);
    if (byte >= kFirstPrintable) {
        ++printColumn_;
        if (printColumn_ >= lineWidth) LineEnd();
    } else if (byte == kCarriageReturn) {
        printColumn_ = 0;
    } else if (byte == kBackspace && printColumn_ > 0) {
        --printColumn_;
    }
}

void PrinterPort::LineEnd() {
    SendByte(kCarriageReturn);
    SendByte(kLineFeed);
}

}  // namespace qsl
