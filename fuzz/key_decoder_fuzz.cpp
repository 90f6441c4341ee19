// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds random bytes to the key decoder in random pieces at random times. The
// input is a series of records: a time step in milliseconds, a length, then
// that many bytes. Checks: every key takes at least one byte; a key is a
// character or a scan code, never both and never Break; a held-back sequence
// is always let go once its deadline has passed, so input can never stall;
// and bytes that arrive together give the same keys as the same bytes
// arriving one at a time, since a terminal read may split anywhere.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "fuzz_check.h"

using qsl::fuzz::Require;
using Clock = qsl::KeyDecoder::Clock;

namespace {

void Take(qsl::KeyDecoder& decoder, std::vector<qsl::Key>& keys) {
    while (const std::optional<qsl::Key> key = decoder.PopKey()) {
        Require(!key->isBreak, "the decoder never makes a Break");
        Require(key->code == 0 || key->scan == 0, "a key has a character or a scan code, not both");
        keys.push_back(*key);
    }
}

// Lets every deadline pass until nothing is held back.
void Drain(qsl::KeyDecoder& decoder, Clock::time_point& now, std::vector<qsl::Key>& keys) {
    for (int round = 0;; ++round) {
        Take(decoder, keys);
        const std::optional<Clock::time_point> deadline = decoder.Deadline();
        if (!deadline) return;
        Require(round < 64, "held-back bytes are let go after their deadline");
        now = std::max(now, *deadline) + std::chrono::milliseconds(1);
        decoder.Feed({}, now);
        const std::optional<Clock::time_point> later = decoder.Deadline();
        Require(!later || *later > *deadline, "a passed deadline is not kept");
    }
}

// All `bytes` at one instant, either in one piece or one byte at a time.
std::vector<qsl::Key> DecodeAtOnce(std::string_view bytes, bool bytewise) {
    qsl::KeyDecoder decoder;
    Clock::time_point now{};
    std::vector<qsl::Key> keys;
    if (bytewise) {
        for (char byte : bytes) decoder.Feed(std::string_view(&byte, 1), now);
    } else {
        decoder.Feed(bytes, now);
    }
    Drain(decoder, now, keys);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qsl::KeyDecoder decoder;
    Clock::time_point now{};
    std::vector<qsl::Key> keys;
    std::string all;
    for (std::size_t at = 0; at + 1 < size;) {
        now += std::chrono::milliseconds(data[at] % 120);
        const std::size_t length = std::min<std::size_t>(data[at + 1] % 16, size - at - 2);
        const std::string_view piece(reinterpret_cast<const char*>(data + at + 2), length);
        decoder.Feed(piece, now);
        all += piece;
        at += 2 + length;
        Take(decoder, keys);
        if (const std::optional<Clock::time_point> deadline = decoder.Deadline()) {
            Require(*deadline >= now, "a deadline that has passed is dealt with at once");
        }
    }
    Drain(decoder, now, keys);
    Require(keys.size() <= all.size(), "every key takes at least one byte");

    Require(DecodeAtOnce(all, false) == DecodeAtOnce(all, true), "a split read decodes the same");
    return 0;
}
