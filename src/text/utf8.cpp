// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/utf8.h"

namespace qsl::utf8 {

// Decodes UTF-8 from the front of some bytes: the lead byte fixes the length and top bits, and
// each continuation byte adds six more. Whole strings are decoded by repeating that step until the
// text ends or a step fails.
Step Read(std::string_view bytes, Rules rules) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80) return {Outcome::Character, lead, 1};
    // The lowest lead byte that is not an overlong form of ASCII, and the
    // highest that can give a code point up to U+10FFFF.
    const bool wellFormed = rules == Rules::WellFormed;
    const std::uint8_t lowest = wellFormed ? 0xC2 : 0xC0;
    const std::uint8_t highest = wellFormed ? 0xF4 : 0xF7;
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= lowest && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= highest) {
        length = 4;
        code = lead & 0x07;
    } else {
        // Also reached by a stray continuation byte, 80 to BF.
        return {Outcome::Malformed, 0, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return {Outcome::Unfinished, 0, 0};
        const auto next = static_cast<std::uint8_t>(bytes[i]);
        // The byte at i is not consumed, since it may start a character: E2 41 gives length 1.
        if (!IsContinuation(next)) return {Outcome::Malformed, 0, i};
        // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    if (wellFormed) {
        // Two-byte forms need no check, as lead C2 already gives at least 0x80.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {Outcome::Malformed, 0, length};
    }
    return {Outcome::Character, code, length};
}

std::optional<std::u32string> DecodeWhole(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Step step = Read(text.substr(at));
        // Unfinished has length 0, so carrying on would loop forever.
        if (step.outcome != Outcome::Character) return std::nullopt;
        out.push_back(step.codePoint);
        at += step.length;
    }
    return out;
}

}  // namespace qsl::utf8
