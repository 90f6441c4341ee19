#pragma once
// A key as the PC keyboard gives it: a character code, or the code 0 and a
// scan code for keys that have no character. Ctrl+Break is a key of its own.

#include <cstdint>

#include "console/typed_bytes.h"  // IsTakenAsCharacter, CanBeTyped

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
inline constexpr std::uint8_t CtrlC = 3;
inline constexpr std::uint8_t Backspace = 8;
inline constexpr std::uint8_t Tab = 9;
inline constexpr std::uint8_t CtrlJ = 10;
inline constexpr std::uint8_t Enter = 13;
inline constexpr std::uint8_t Esc = 27;
}  // namespace chars

// PC scan codes of keys without a character.
namespace scans {
inline constexpr std::uint8_t AltA = 30;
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
inline constexpr std::uint8_t CtrlHome = 119;
}  // namespace scans

}  // namespace qsl
