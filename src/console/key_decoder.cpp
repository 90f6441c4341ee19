// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/key_decoder.h"

#include <array>
#include <cstdint>
#include <vector>

#include "text/cp437.h"
#include "text/utf8.h"

namespace qsl {

namespace {

// No key sends a longer sequence. A longer control sequence or string is
// read to its end but not held: it is dropped as it comes.
constexpr std::size_t kLongestSequence = 32;

using Skipping = KeyDecoder::Skipping;

enum class Named : std::uint8_t { Up, Down, Left, Right, Home, End, Ins, Del, PgUp, PgDn, F1 };

// PC scan codes of a key without a character: plain, Shift, Ctrl and Alt.
struct ScanForms {
    std::uint8_t plain, shift, ctrl, alt;
};

// The PC gives the Shift forms of these keys the plain scan codes.
constexpr std::array<ScanForms, 10> kNamedForms = {{
    {scans::Up, scans::Up, scans::CtrlUp, scans::AltUp},
    {scans::Down, scans::Down, scans::CtrlDown, scans::AltDown},
    {scans::Left, scans::Left, scans::CtrlLeft, scans::AltLeft},
    {scans::Right, scans::Right, scans::CtrlRight, scans::AltRight},
    {scans::Home, scans::Home, scans::CtrlHome, scans::AltHome},
    {scans::End, scans::End, scans::CtrlEnd, scans::AltEnd},
    {scans::Ins, scans::Ins, scans::CtrlIns, scans::AltIns},
    {scans::Del, scans::Del, scans::CtrlDel, scans::AltDel},
    {scans::PgUp, scans::PgUp, scans::CtrlPgUp, scans::AltPgUp},
    {scans::PgDn, scans::PgDn, scans::CtrlPgDn, scans::AltPgDn},
}};

// Modifier bits of the xterm parameter (its value minus one).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// A sequence or byte that no key sends.
constexpr Key kNoKey = Key::Scan(scans::Unknown);

Key Pick(const ScanForms& forms, int mods) {
    if (mods & kAlt) return Key::Scan(forms.alt);
    if (mods & kCtrl) return Key::Scan(forms.ctrl);
    if (mods & kShift) return Key::Scan(forms.shift);
    return Key::Scan(forms.plain);
}

Key NamedKey(Named key, int mods) { return Pick(kNamedForms[static_cast<std::size_t>(key)], mods); }

// Function key 1 to 12 with modifiers.
Key FunctionKey(int number, int mods) {
    const auto from = [](std::uint8_t first, int n) { return static_cast<std::uint8_t>(first + n); };
    if (number <= 10) {
        const int n = number - 1;
        return Pick({from(scans::F1, n), from(scans::ShiftF1, n), from(scans::CtrlF1, n), from(scans::AltF1, n)}, mods);
    }
    const int n = number - 11;
    return Pick({from(scans::F11, n), from(scans::ShiftF11, n), from(scans::CtrlF11, n), from(scans::AltF11, n)}, mods);
}

// The PC scan code of the key that types `c`, as Alt+that key reports it.
std::uint8_t AltScan(char c) {
    constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    constexpr std::uint8_t rowStarts[] = {scans::AltQ, scans::AltA, scans::AltZ};
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (std::size_t r = 0; r < 3; ++r) {
        const std::size_t at = rows[r].find(upper);
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(rowStarts[r] + at);
    }
    // The digit row: Alt+1 to Alt+9, then 0, - and =; the shifted
    // characters count as their key.
    constexpr std::string_view digitRow = "1234567890-=";
    constexpr std::string_view shiftedDigitRow = "!@#$%^&*()_+";
    for (std::string_view row : {digitRow, shiftedDigitRow}) {
        const std::size_t at = row.find(c);
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(scans::Alt1 + at);
    }
    struct Punctuation {
        char plain, shifted;
        std::uint8_t scan;
    };
    constexpr Punctuation punctuation[] = {{'[', '{', scans::AltLeftBracket}, {']', '}', scans::AltRightBracket},
                                           {';', ':', scans::AltSemicolon},   {'\'', '"', scans::AltQuote},
                                           {'`', '~', scans::AltBackquote},   {'\\', '|', scans::AltBackslash},
                                           {',', '<', scans::AltComma},       {'.', '>', scans::AltPeriod},
                                           {'/', '?', scans::AltSlash},       {' ', ' ', scans::AltSpace}};
    for (const Punctuation& p : punctuation) {
        if (c == p.plain || c == p.shifted) return p.scan;
    }
    return scans::Unknown;
}

// One decoded piece of input: `length` bytes used (0: not complete yet).
struct Step {
    std::size_t length = 0;
    Key key{};
    Skipping then = Skipping::None;  // what follows is the rest of a long sequence
};

Step Complete(std::size_t length, Key key) { return Step{length, key}; }

// A control sequence or string not finished within the longest held: it is
// no key, and what of it is still to come is dropped.
Step TooLong(std::size_t length, Skipping rest) { return Step{length, kNoKey, rest}; }
constexpr Step kIncomplete{};

bool IsFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterByte(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(unsigned char b) { return b >= 0x20 && b <= 0x2F; }

// The numbers of a parameter string "1;5"; nullopt if it holds anything
// but digits and semicolons (private forms like "?1").
std::optional<std::vector<int>> Numbers(std::string_view params) {
    std::vector<int> numbers{0};
    for (char c : params) {
        if (c == ';') numbers.push_back(0);
        else if (c >= '0' && c <= '9') numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 9999);
        else return std::nullopt;
    }
    return numbers;
}

int ModifierBits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

// The key of "ESC [ n ~" (VT220 style, and xterm with ";m" modifiers).
Key TildeKey(int number, int mods) {
    switch (number) {
        case 1:
        case 7: return NamedKey(Named::Home, mods);  // 1: xterm/screen, 7: rxvt
        case 2: return NamedKey(Named::Ins, mods);
        case 3: return NamedKey(Named::Del, mods);
        case 4:
        case 8: return NamedKey(Named::End, mods);  // 4: xterm/screen, 8: rxvt
        case 5: return NamedKey(Named::PgUp, mods);
        case 6: return NamedKey(Named::PgDn, mods);
        case 11:
        case 12:
        case 13:
        case 14: return FunctionKey(number - 10, mods);  // rxvt, PuTTY
        case 15: return FunctionKey(5, mods);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return FunctionKey(number - 11, mods);
        case 23:
        case 24: return FunctionKey(number - 12, mods);
        default: return kNoKey;
    }
}

// Keys named by the final byte alone: cursor keys, Home/End, F1 to F4.
std::optional<Key> LetterKey(char final, int mods) {
    switch (final) {
        case 'A': return NamedKey(Named::Up, mods);
        case 'B': return NamedKey(Named::Down, mods);
        case 'C': return NamedKey(Named::Right, mods);
        case 'D': return NamedKey(Named::Left, mods);
        case 'H': return NamedKey(Named::Home, mods);
        case 'F': return NamedKey(Named::End, mods);
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return FunctionKey(final - 'P' + 1, mods);
        default: return std::nullopt;
    }
}

Key CsiKey(std::string_view params, char final) {
    const std::optional<std::vector<int>> numbers = Numbers(params);
    if (!numbers) return kNoKey;
    const int first = (*numbers)[0];
    const int mods = numbers->size() > 1 ? ModifierBits((*numbers)[1]) : 0;
    switch (final) {
        case '~': return TildeKey(first, mods);                                 // VT220, xterm, screen, tmux
        case '^': return TildeKey(first, mods | kCtrl);                         // rxvt: Ctrl forms
        case '$': return TildeKey(first, mods | kShift);                        // rxvt: Shift forms
        case '@': return TildeKey(first, mods | kCtrl | kShift);                // rxvt: Ctrl+Shift forms
        case 'Z': return params.empty() ? Key::Scan(scans::ShiftTab) : kNoKey;  // xterm: Shift+Tab
        default: break;
    }
    // "ESC [ A" (ANSI cursor keys) and "ESC [ 1 ; 5 D" (xterm modifiers).
    if (numbers->size() > 2 || first > 1) return kNoKey;
    return LetterKey(final, mods).value_or(kNoKey);
}

// ESC [ ...: CSI sequences.
Step ParseCsi(std::string_view s) {
    if (s.size() < 3) return kIncomplete;
    if (s[2] == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
        if (s.size() < 4) return kIncomplete;
        const char c = s[3];
        if (c >= 'A' && c <= 'E') return Complete(4, FunctionKey(c - 'A' + 1, 0));
        return IsFinalByte(static_cast<unsigned char>(c)) ? Complete(4, kNoKey) : Complete(3, kNoKey);
    }
    // The sequence is read to its final byte however long it is; past the
    // longest held it is no key, also when it comes whole.
    std::size_t i = 2;
    while (i < s.size() && IsParameterByte(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t paramsEnd = i;
    const std::string_view params = s.substr(2, paramsEnd - 2);
    // rxvt's Shift forms end in '$', which is otherwise an intermediate byte.
    if (i < s.size() && s[i] == '$' && paramsEnd > 2 && i < kLongestSequence && Numbers(params))
        return Complete(i + 1, CsiKey(params, '$'));
    // Parameter bytes after an intermediate one make no key, but still
    // belong to the sequence.
    const auto inBody = [](unsigned char b) { return IsIntermediateByte(b) || IsParameterByte(b); };
    while (i < s.size() && inBody(static_cast<unsigned char>(s[i]))) ++i;
    if (i == s.size()) return s.size() >= kLongestSequence ? TooLong(s.size(), Skipping::Csi) : kIncomplete;
    const auto final = static_cast<unsigned char>(s[i]);
    // A byte that cannot be part of a sequence cuts it short; it is read again.
    if (!IsFinalByte(final)) return Complete(i, kNoKey);
    if (i != paramsEnd || i >= kLongestSequence) return Complete(i + 1, kNoKey);
    return Complete(i + 1, CsiKey(params, static_cast<char>(final)));
}

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM), ESC X (SOS): strings up
// to BEL or ST (ESC \). An ESC with anything else ends the string and is
// read again. ESC and the introducer alone, with nothing after it in time,
// is Alt with that key.
bool IsStringIntroducer(unsigned char b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

Step ParseString(std::string_view s) {
    if (s.size() < 3) return kIncomplete;
    for (std::size_t i = 2; i < s.size(); ++i) {
        if (s[i] == '\a') return Complete(i + 1, kNoKey);
        if (s[i] != '\x1b') continue;
        if (i + 1 == s.size()) {
            // The ESC may begin the ST: it stays held back.
            return i >= kLongestSequence ? TooLong(i, Skipping::String) : kIncomplete;
        }
        return s[i + 1] == '\\' ? Complete(i + 2, kNoKey) : Complete(i, kNoKey);
    }
    return s.size() >= kLongestSequence ? TooLong(s.size(), Skipping::String) : kIncomplete;
}

// ESC O ...: SS3 sequences (xterm application mode, old xterm modifiers as
// "ESC O 5 P", rxvt's Ctrl+cursor keys as "ESC O a" to "ESC O d").
Step ParseSs3(std::string_view s) {
    std::size_t i = 2;
    while (i < s.size() && i < kLongestSequence && IsParameterByte(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= kLongestSequence) return Complete(i, kNoKey);
    if (i == s.size()) return kIncomplete;
    const auto final = static_cast<unsigned char>(s[i]);
    if (!IsFinalByte(final)) return Complete(i, kNoKey);
    const std::optional<std::vector<int>> numbers = Numbers(s.substr(2, i - 2));
    if (!numbers) return Complete(i + 1, kNoKey);
    const int mods = ModifierBits(numbers->back());
    switch (final) {
        case 'a': return Complete(i + 1, NamedKey(Named::Up, kCtrl));
        case 'b': return Complete(i + 1, NamedKey(Named::Down, kCtrl));
        case 'c': return Complete(i + 1, NamedKey(Named::Right, kCtrl));
        case 'd': return Complete(i + 1, NamedKey(Named::Left, kCtrl));
        default: return Complete(i + 1, LetterKey(static_cast<char>(final), mods).value_or(kNoKey));
    }
}

Step ParseUtf8(std::string_view s);

Step ParseEscape(std::string_view s) {
    if (s.size() < 2) return kIncomplete;
    const auto next = static_cast<unsigned char>(s[1]);
    if (next == '[') return ParseCsi(s);
    if (next == 'O') return ParseSs3(s);
    if (IsStringIntroducer(next)) return ParseString(s);
    if (next == 0x7F) return Complete(2, Key::Scan(scans::AltBackspace));  // xterm, VTE
    if (next >= 0x20 && next < 0x7F) return Complete(2, Key::Scan(AltScan(static_cast<char>(next))));
    // Esc pressed twice: the first one now, the second waits for what follows.
    if (next == 0x1B) return Complete(1, Key::Char(chars::Esc));
    // Alt with Enter, Ctrl and a letter (xterm's metaSendsEscape) or a
    // character beyond ASCII: no PC key, and never the bare control byte.
    if (next >= 0x80) {
        const Step character = ParseUtf8(s.substr(1));
        return character.length == 0 ? kIncomplete : Complete(1 + character.length, kNoKey);
    }
    return Complete(2, kNoKey);
}

Step ParseUtf8(std::string_view s) {
    const utf8::Step character = utf8::Read(s);
    if (character.outcome == utf8::Outcome::Unfinished) return kIncomplete;
    if (character.outcome == utf8::Outcome::Malformed) return Complete(character.length, kNoKey);
    // The pictures of the control bytes come back as those bytes only where
    // the line editor takes them as characters: a pasted heart must not be
    // Ctrl+C, nor a note Enter, nor the house DEL.
    const std::optional<std::uint8_t> byte = cp437::FromCodePoint(character.codePoint);
    if (!byte || !chars::CanBeTyped(*byte)) return Complete(character.length, kNoKey);
    return Complete(character.length, Key::Char(*byte));
}

Step ParseOne(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == 0x1B) return ParseEscape(s);
    if (b == '\r') return Complete(1, Key::Char(chars::Enter));
    if (b == 0x7F) return Complete(1, Key::Char(chars::Backspace));  // most terminals' Backspace
    if (b == 0x00) return Complete(1, Key::Scan(scans::CtrlAt));
    if (b < 0x80) return Complete(1, Key::Char(b));  // BS, LF, Tab, Ctrl+letters
    return ParseUtf8(s);
}

// An unfinished sequence whose time is up, taken as it stands.
Step TimedOut(std::string_view s) {
    if (s.size() == 1 && s[0] == '\x1b') return Complete(1, Key::Char(chars::Esc));
    if (s.size() == 2 && s[0] == '\x1b') return Complete(2, Key::Scan(AltScan(s[1])));  // Alt+[ or Alt+O
    return Complete(s.size(), kNoKey);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, Clock::time_point now) {
    if ((!pending_.empty() || skipping_ != Skipping::None) && now >= pendingSince_ + kEscTimeout) Decode(true);
    const bool wasEmpty = pending_.empty() && skipping_ == Skipping::None;
    // A sequence past its introducer comes from the terminal, not from a
    // key: its deadline counts from the last of its bytes.
    const bool growing = pending_.size() > 2 && !bytes.empty();
    pending_.append(bytes);
    // What is held back now started at `now` unless it is the old remainder.
    if (Decode(false) > 0 || wasEmpty || growing) pendingSince_ = now;
}

std::size_t KeyDecoder::Skip(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (skipping_ == Skipping::Csi) {
            if (IsParameterByte(b) || IsIntermediateByte(b)) continue;
            skipping_ = Skipping::None;
            return IsFinalByte(b) ? i + 1 : i;  // any other byte is read again
        }
        if (b == '\a') {
            skipping_ = Skipping::None;
            return i + 1;
        }
        if (b != 0x1B) continue;
        if (i + 1 == bytes.size()) return i;  // the ESC waits for what follows
        skipping_ = Skipping::None;
        return bytes[i + 1] == '\\' ? i + 2 : i;
    }
    return bytes.size();
}

std::size_t KeyDecoder::Decode(bool timedOut) {
    if (timedOut && skipping_ != Skipping::None) {
        // The terminal went quiet inside a long sequence: it ends there.
        skipping_ = Skipping::None;
        pending_.clear();
        return 0;
    }
    std::size_t at = 0;
    while (at < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(at);
        if (skipping_ != Skipping::None) {
            const std::size_t dropped = Skip(rest);
            if (dropped == 0 && skipping_ != Skipping::None) break;
            at += dropped;
            continue;
        }
        Step step = ParseOne(rest);
        if (step.length == 0) {
            if (!timedOut) break;
            step = TimedOut(rest);
        }
        keys_.push_back(step.key);
        at += step.length;
        skipping_ = step.then;
    }
    pending_.erase(0, at);
    return at;
}

std::optional<Key> KeyDecoder::PopKey() {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::Deadline() const {
    if (pending_.empty() && skipping_ == Skipping::None) return std::nullopt;
    return pendingSince_ + kEscTimeout;
}

void KeyDecoder::Clear() {
    skipping_ = Skipping::None;
    pending_.clear();
    keys_.clear();
}

}  // namespace qsl
