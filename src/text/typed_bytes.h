// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes a typed line can hold. The line editor takes these as
// characters; a text that comes from anywhere else (a file, an option) and
// stands for what was typed is held to the same bytes before it reaches a
// label, so that no control byte but those reaches the printer.

#include <cstdint>

namespace qsl::chars {

// The control codes that a typed line takes as characters, shown as their
// pictures: 1, 4, 15, 16, 17, 19 and 22 to 26.
constexpr bool IsTakenAsCharacter(std::uint8_t code) {
    return code == 1 || code == 4 || code == 15 || code == 16 || code == 17 || code == 19 || (code >= 22 && code <= 26);
}

// Whether a typed line can hold `byte`: the printable bytes 32 to 126 and
// 128 to 255, and the control codes taken as characters. Never 0, never
// 127 (DEL), never ESC, CR, LF, FF, SO, DC2 and the other control codes.
constexpr bool CanBeTyped(std::uint8_t byte) { return (byte >= 32 && byte != 127) || IsTakenAsCharacter(byte); }

}  // namespace qsl::chars
