// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ADIF values as the label needs them. Log programs write their values in
// UTF-8 or in ISO 8859-1; the label and INFO.DTA hold code page 437.

#include <string>
#include <string_view>

namespace qsl::adif {

// A value of a file turned into code page 437: read as UTF-8 when it is
// well-formed UTF-8, else as ISO 8859-1. A character that code page 437 has
// no place for becomes '?', a control character (a line break in a comment)
// a blank. No byte below 32 and no 127 comes out, though code page 437 shows
// pictures there (the paragraph sign is 20): a printer takes them as control
// bytes.
std::string ToCp437(std::string_view value);

// Typed code page 437 text as UTF-8, the way this program writes its ADIF
// files: the bytes below 32 as their pictures.
std::string Cp437ToUtf8(std::string_view text);
// Typed code page 437 text in ASCII, for ADIF's String fields (CALL,
// MY_NAME, ...), which hold nothing else: a letter with a mark is its base
// letter (Ä is A, ß is s), any other character outside ASCII a '?'.
std::string Cp437ToAscii(std::string_view text);
// The way back: exactly the typed bytes again (but for NUL, which comes
// back as a blank). For the texts this program wrote itself; since anyone
// can write such a file, a byte that a typed line cannot hold (ESC, LF, FF,
// SO, DC2, DEL, ...), raw or as its picture, comes back as a blank.
std::string TypedFromUtf8(std::string_view value);

}  // namespace qsl::adif
