#pragma once
// ADIF values as the label needs them. Log programs write their values in
// UTF-8 or in ISO 8859-1; the label and INFO.DTA hold code page 437.

#include <string>
#include <string_view>

namespace qsl::adif {

// A value of a file turned into code page 437: read as UTF-8 when it is
// well-formed UTF-8, else as ISO 8859-1. A character that code page 437 has
// no place for becomes '?', a control character (a line break in a comment)
// a blank.
std::string ToCp437(std::string_view value);

// Typed code page 437 text as UTF-8, the way this program writes its ADIF
// files; ToCp437 gives the same bytes back (but for NUL, which is a blank).
std::string Cp437ToUtf8(std::string_view text);

}  // namespace qsl::adif
