#include "adif/text.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/typed_bytes.h"

namespace qsl::adif {

namespace {

// The code points of `value` if it is well-formed UTF-8 (no overlong form,
// no surrogate, nothing past U+10FFFF).
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view value) {
    std::vector<char32_t> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const auto lead = static_cast<std::uint8_t>(value[i]);
        int extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (value.size() - i <= static_cast<std::size_t>(extra) && extra > 0) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(value[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        out.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// A character of another program's log: its code page 437 byte, '?' where
// it has none, a blank for a control character; the pictures of the control
// bytes are not taken for those bytes.
char LogByteFor(char32_t code) {
    if (code < 0x20) return ' ';
    const std::optional<std::uint8_t> byte = cp437::FromCodePoint(code);
    if (!byte || *byte < 0x20 || *byte == 0x7F) return '?';
    return static_cast<char>(*byte);
}

// A character of a text that stands for what was typed: the byte whose
// picture it is, where a typed line can hold that byte. Any other control
// byte, raw or as its picture, is a blank: whoever wrote the file, no byte
// reaches a label that the keyboard could not have put there.
char TypedByteFor(char32_t code) {
    const std::optional<std::uint8_t> byte = cp437::FromCodePoint(code);
    if (!byte) return code < 0x20 || code == 0x7F ? ' ' : '?';
    return chars::CanBeTyped(*byte) ? static_cast<char>(*byte) : ' ';
}

std::string Convert(std::string_view value, char (*byteFor)(char32_t)) {
    std::string out;
    out.reserve(value.size());
    if (const auto codes = DecodeUtf8(value)) {
        for (char32_t code : *codes) out.push_back(byteFor(code));
    } else {
        for (char byte : value) out.push_back(byteFor(static_cast<std::uint8_t>(byte)));
    }
    return out;
}

}  // namespace

std::string ToCp437(std::string_view value) { return Convert(value, LogByteFor); }

std::string TypedFromUtf8(std::string_view value) { return Convert(value, TypedByteFor); }

namespace {

// Code page 437 text with its printable ASCII as it is and every other byte
// as `other` gives it.
template <typename Other>
std::string KeepingAscii(std::string_view text, Other other) {
    std::string out;
    out.reserve(text.size());
    for (char byte : text) {
        const auto b = static_cast<std::uint8_t>(byte);
        if (b >= 0x20 && b < 0x7F) {
            out.push_back(byte);
        } else {
            out += other(b);
        }
    }
    return out;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) { return KeepingAscii(text, cp437::ToUtf8); }

std::string Cp437ToAscii(std::string_view text) {
    return KeepingAscii(text, [](std::uint8_t byte) {
        // The base letters of U+00C0 to U+00FF, '?' for the signs among them.
        static constexpr std::string_view kLatin1Letters =
            "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY?saaaaaaaceeeeiiiidnooooo?ouuuuy?y";
        const char32_t code = cp437::CodePoint(byte);
        if (code >= 0xC0 && code <= 0xFF) return kLatin1Letters[code - 0xC0];
        return code == 0x192 ? 'f' : '?';  // the florin sign, a hooked f
    });
}

}  // namespace qsl::adif
