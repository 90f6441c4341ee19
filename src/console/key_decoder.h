// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns the bytes a terminal sends into PC keys: characters, the escape
// sequences of cursor and function keys (with their Shift, Ctrl and Alt
// forms), Alt+key as ESC and the key, and UTF-8 characters of code page 437.
// Control sequences and strings that no key sends (a terminal's answers, a
// window title) are read to their end and dropped, whatever their length.
// Pure: the caller hands in bytes with the time they came and asks again
// when the deadline for a lone ESC has passed.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key.h"

namespace qsl {

class KeyDecoder {
public:
    using Clock = std::chrono::steady_clock;

    // An ESC with nothing after it for this long is the Esc key itself.
    static constexpr std::chrono::milliseconds kEscTimeout{50};

    // Takes bytes that arrived at `now` (none at all just lets time pass).
    // A sequence left unfinished past its deadline is decoded as it stands
    // before the new bytes.
    void Feed(std::string_view bytes, Clock::time_point now);

    // The next decoded key, oldest first.
    std::optional<Key> PopKey();

    // When the unfinished sequence held back (a lone ESC, say) is to be
    // taken as it stands, if one is held back.
    std::optional<Clock::time_point> Deadline() const;

    // Drops held-back bytes and undelivered keys.
    void Clear();

    // What is being dropped of a sequence too long to hold: the rest of a
    // control sequence (up to its final byte) or of a string (up to BEL or
    // ESC \).
    enum class Skipping : std::uint8_t { None, Csi, String };

private:
    // Decodes what pending_ holds; returns the number of bytes used.
    std::size_t Decode(bool timedOut);

    // Drops what belongs to the sequence being skipped; returns the number
    // of bytes used (0 with skipping_ still set: not known yet).
    std::size_t Skip(std::string_view bytes);

    Skipping skipping_ = Skipping::None;
    std::string pending_;  // bytes of a sequence not yet complete
    Clock::time_point pendingSince_{};
    std::deque<Key> keys_;
};

}  // namespace qsl
