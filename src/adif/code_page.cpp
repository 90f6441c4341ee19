// SPDX-License-Identifier: GPL-3.0-or-later
#include "adif/code_page.h"

#include <cstdint>
#include <optional>

#include "text/cp437.h"
#include "text/typed_bytes.h"
#include "text/utf8.h"

namespace qsl::adif {

namespace {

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
    if (const std::optional<std::u32string> codes = utf8::DecodeWhole(value)) {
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
