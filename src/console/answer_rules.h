// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a typed line becomes an answer: the text rules of InputText and the
// number rules of InputNumber, as pure functions of the line.

#include <optional>
#include <string>
#include <string_view>

namespace qsl {

// The text value of `line`, or nothing when the line must be asked again
// (an unquoted comma, or anything but blanks and tabs after the value).
std::optional<std::string> ParseTextAnswer(std::string_view line);

enum class NumberVerdict {
    Accepted,
    Refused,  // not one number: "Redo from start"
    // A number beyond double precision (about 1.8E308): "Overflow", then
    // "Redo from start". One within double but beyond single precision
    // (1E39, say) is accepted as an infinity of its sign.
    Overflow,
};

struct NumberAnswer {
    NumberVerdict verdict = NumberVerdict::Refused;
    float value = 0.0f;  // meaningful only when accepted
};

// The number in `line`: decimal with optional sign, point and E or D
// exponent (blanks and tabs inside ignored), or &H hex, &O or & octal.
// An empty line gives 0. No type marks (#, !, %, &) are taken after it.
NumberAnswer ParseNumberAnswer(std::string_view line);

}  // namespace qsl
