// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs found by fuzzing the console's pure pieces, kept so that the faults
// they showed stay fixed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace qsl {
namespace {

using Clock = KeyDecoder::Clock;

// The keys of `bytes` arriving at one instant, whole or one byte per read,
// once the Esc time has passed.
std::vector<Key> DecodeAtOnce(const std::string& bytes, bool bytewise) {
    KeyDecoder decoder;
    const Clock::time_point start{};
    if (bytewise) {
        for (char byte : bytes) decoder.Feed(std::string_view(&byte, 1), start);
    } else {
        decoder.Feed(bytes, start);
    }
    decoder.Feed({}, start + std::chrono::seconds(1));
    std::vector<Key> keys;
    while (const auto key = decoder.PopKey()) keys.push_back(*key);
    return keys;
}

// A sequence too long for any key was cut at a different byte when it came
// whole than when it came a byte per read, so the same typing gave
// different keys depending on how the terminal delivered it.
TEST(FuzzRegressions, OverlongSequenceDecodesTheSameHoweverItIsRead) {
    const std::string run(40, '7');
    const std::string cases[] = {
        "\x1bO" + run + "A",                     // SS3 with too many parameter bytes
        "\x1b[" + run + "~",                     // CSI with too many parameter bytes
        "\x1b[1;" + std::string(40, '!') + "~",  // CSI with too many intermediate bytes
        "\x1bO" + run + "\xff\r\xff;",           // the inputs the fuzzer found
        "\x1b[" + std::string(30, '3') + "$",    // rxvt's Shift form just past the limit
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(DecodeAtOnce(bytes, false), DecodeAtOnce(bytes, true)) << bytes.substr(0, 4);
    }
}

}  // namespace
}  // namespace qsl
