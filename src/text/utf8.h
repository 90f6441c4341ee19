// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8, read and written in one place. A character is read from the front
// of some bytes, so a stream that gets its bytes as they come (the keyboard)
// can ask again once more have come; a whole string is read in one call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qsl::utf8 {

// What the bytes at the front of a text hold.
enum class Outcome : std::uint8_t {
    Character,   // a whole character
    Unfinished,  // the start of one, cut off where the bytes end
    Malformed,   // bytes that are no character
};

struct Step {
    Outcome outcome = Outcome::Unfinished;
    char32_t codePoint = 0;  // the character read, for Outcome::Character
    // The bytes used: those of the character; of a malformed sequence, its
    // lead and the continuation bytes that came before the fault (at least
    // one byte, so that reading on from there makes progress); 0 when
    // unfinished.
    std::size_t length = 0;
};

// How strictly a character is read.
enum class Rules : std::uint8_t {
    // Well-formed UTF-8 only: no overlong form, no surrogate, nothing past
    // U+10FFFF.
    WellFormed,
    // Only the shape of a sequence: a lead byte C0 to F7 and its count of
    // continuation bytes, whatever value they give.
    ShapeOnly,
};

// Whether `byte` continues a character rather than starting one.
constexpr bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The first `characters` characters of `text` (all of it when it has no
// more), never cut inside one: a character counts from its lead byte.
constexpr std::string_view Prefix(std::string_view text, std::size_t characters) {
    for (std::size_t at = 0; at < text.size(); ++at)
        if (!IsContinuation(static_cast<std::uint8_t>(text[at])) && characters-- == 0) return text.substr(0, at);
    return text;
}

// The character at the front of `bytes` (which must not be empty).
Step Read(std::string_view bytes, Rules rules = Rules::WellFormed);

// The characters of `text` if all of it is well-formed UTF-8; a character
// cut off at the end makes it not.
std::optional<std::u32string> DecodeWhole(std::string_view text);

// The UTF-8 form of a code point, at most four bytes.
struct Encoded {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
    constexpr std::string_view view() const { return {bytes.data(), length}; }
};

constexpr Encoded Encode(char32_t codePoint) {
    Encoded out;
    auto put = [&out](char32_t value) { out.bytes[out.length++] = static_cast<char>(value); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// Appends `codePoint` to `out` as UTF-8.
inline void Append(std::string& out, char32_t codePoint) { out += Encode(codePoint).view(); }

}  // namespace qsl::utf8
