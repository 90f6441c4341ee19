// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A key as the PC keyboard gives it: a character code, or the code 0 and a
// scan code for keys that have no character. Ctrl+Break is a key of its own.

#include <cstdint>

#include "text/typed_bytes.h"  // IsTakenAsCharacter, CanBeTyped

namespace qsl {

struct Key {
    std::uint8_t code = 0;  // character code; 0 for a key without one
    std::uint8_t scan = 0;  // PC scan code when code is 0 (0: a key nobody knows)
    bool isBreak = false;   // Ctrl+Break (a SIGINT on a terminal)

    static constexpr Key Char(std::uint8_t c) { return Key{c, 0, false}; }
    static constexpr Key Scan(std::uint8_t s) { return Key{0, s, false}; }
    static constexpr Key Break() { return Key{0, 0, true}; }

    friend constexpr bool operator==(const Key&, const Key&) = default;
};

// Character codes of keys the program treats specially.
namespace chars {
inline constexpr std::uint8_t CtrlB = 2;
inline constexpr std::uint8_t CtrlC = 3;
inline constexpr std::uint8_t CtrlE = 5;
inline constexpr std::uint8_t CtrlF = 6;
inline constexpr std::uint8_t Backspace = 8;
inline constexpr std::uint8_t Tab = 9;
inline constexpr std::uint8_t CtrlJ = 10;
inline constexpr std::uint8_t CtrlK = 11;
inline constexpr std::uint8_t Enter = 13;
inline constexpr std::uint8_t CtrlN = 14;
inline constexpr std::uint8_t CtrlR = 18;
inline constexpr std::uint8_t CtrlU = 21;
inline constexpr std::uint8_t Esc = 27;
inline constexpr std::uint8_t CtrlBackslash = 28;
inline constexpr std::uint8_t CtrlRightBracket = 29;
}  // namespace chars

// PC scan codes of keys without a character.
namespace scans {
inline constexpr std::uint8_t Unknown = 0;  // a key nobody knows
inline constexpr std::uint8_t CtrlAt = 3;   // Ctrl+@ (Ctrl+2)
inline constexpr std::uint8_t AltBackspace = 14;
inline constexpr std::uint8_t ShiftTab = 15;
inline constexpr std::uint8_t AltQ = 16;  // Alt+Q to Alt+P: 16 to 25, the top letter row
inline constexpr std::uint8_t AltLeftBracket = 26;
inline constexpr std::uint8_t AltRightBracket = 27;
inline constexpr std::uint8_t AltA = 30;  // Alt+A to Alt+L: 30 to 38, the middle letter row
inline constexpr std::uint8_t AltSemicolon = 39;
inline constexpr std::uint8_t AltQuote = 40;
inline constexpr std::uint8_t AltBackquote = 41;
inline constexpr std::uint8_t AltBackslash = 43;
inline constexpr std::uint8_t AltZ = 44;  // Alt+Z to Alt+M: 44 to 50, the bottom letter row
inline constexpr std::uint8_t AltComma = 51;
inline constexpr std::uint8_t AltPeriod = 52;
inline constexpr std::uint8_t AltSlash = 53;
inline constexpr std::uint8_t AltSpace = 57;
inline constexpr std::uint8_t F1 = 59;  // F1 to F10: 59 to 68
inline constexpr std::uint8_t F10 = 68;
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PgUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PgDn = 81;
inline constexpr std::uint8_t Ins = 82;
inline constexpr std::uint8_t Del = 83;
inline constexpr std::uint8_t ShiftF1 = 84;  // Shift+F1 to Shift+F10: 84 to 93
inline constexpr std::uint8_t CtrlF1 = 94;   // Ctrl+F1 to Ctrl+F10: 94 to 103
inline constexpr std::uint8_t AltF1 = 104;   // Alt+F1 to Alt+F10: 104 to 113
inline constexpr std::uint8_t CtrlLeft = 115;
inline constexpr std::uint8_t CtrlRight = 116;
inline constexpr std::uint8_t CtrlEnd = 117;
inline constexpr std::uint8_t CtrlPgDn = 118;
inline constexpr std::uint8_t CtrlHome = 119;
inline constexpr std::uint8_t Alt1 = 120;  // Alt+1 to Alt+9, Alt+0, Alt+- and Alt+=: 120 to 131
inline constexpr std::uint8_t CtrlPgUp = 132;
inline constexpr std::uint8_t F11 = 133;       // F11 and F12: 133 and 134
inline constexpr std::uint8_t ShiftF11 = 135;  // Shift+F11 and Shift+F12: 135 and 136
inline constexpr std::uint8_t CtrlF11 = 137;   // Ctrl+F11 and Ctrl+F12: 137 and 138
inline constexpr std::uint8_t AltF11 = 139;    // Alt+F11 and Alt+F12: 139 and 140
inline constexpr std::uint8_t CtrlUp = 141;
inline constexpr std::uint8_t CtrlDown = 145;
inline constexpr std::uint8_t CtrlIns = 146;
inline constexpr std::uint8_t CtrlDel = 147;
inline constexpr std::uint8_t AltHome = 151;
inline constexpr std::uint8_t AltUp = 152;
inline constexpr std::uint8_t AltPgUp = 153;
inline constexpr std::uint8_t AltLeft = 155;
inline constexpr std::uint8_t AltRight = 157;
inline constexpr std::uint8_t AltEnd = 159;
inline constexpr std::uint8_t AltDown = 160;
inline constexpr std::uint8_t AltPgDn = 161;
inline constexpr std::uint8_t AltIns = 162;
inline constexpr std::uint8_t AltDel = 163;
}  // namespace scans

}  // namespace qsl
