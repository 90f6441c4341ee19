// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The batch of up to 50 contacts keyed in one go, sharing one header.

#include <array>
#include <string>

namespace qsl {

// What the label says of the station worked's card: it asks for one (the
// key P, "PLEASE") or thanks for one received (T, "THANKS").
enum class CardRequest { Please, Thanks };

struct ContactRecord {
    std::string callsign;
    std::string frequency;
    std::string mode;
    std::string date;
    std::string time;
    std::string closingText;  // the closing phrase itself, copied from the profile when keyed
    std::string report;
    CardRequest card = CardRequest::Please;  // the key that chose closingText
};

struct BatchHeader {
    std::string date;
    std::string frequency;
    std::string mode;
};

class ContactBatch {
public:
    static constexpr int kSlots = 50;

    // Slots are numbered 1 to 50.
    ContactRecord& slot(int number) { return slots_.at(static_cast<std::size_t>(number - 1)); }
    const ContactRecord& slot(int number) const { return slots_.at(static_cast<std::size_t>(number - 1)); }
    ContactRecord& current() { return slot(currentSlot); }

    int currentSlot = 0;  // 1 to 51 once a batch is started; 51: all 50 confirmed
    BatchHeader header;

private:
    std::array<ContactRecord, kSlots> slots_{};
};

}  // namespace qsl
