// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace qsl {
namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;

std::vector<Key> Drain(KeyDecoder& decoder) {
    std::vector<Key> keys;
    while (const auto key = decoder.PopKey()) keys.push_back(*key);
    return keys;
}

// Decodes `bytes` that come at once and then lets the Esc time pass.
std::vector<Key> Decode(std::string_view bytes) {
    KeyDecoder decoder;
    const Clock::time_point start{};
    decoder.Feed(bytes, start);
    // An empty read carries only the time. Without it a lone ESC or a cut sequence would still be
    // pending, and Drain would not return it.
    decoder.Feed({}, start + 1s);
    return Drain(decoder);
}

// Turns keys into text, so that a failed comparison can be read: a character shows as c and its
// code, another key as s and its scan code. Key::Char('x') and Key::Scan(115) give "c120 s115 ",
// and the unknown key gives "s0 ".
std::string Show(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& k : keys)
        text += k.isBreak ? "Break " : k.code ? "c" + std::to_string(k.code) + " " : "s" + std::to_string(k.scan) + " ";
    return text;
}

struct Case {
    const char* name;
    // A plain literal ends at its first NUL when turned into a string_view, so a case holding NUL
    // has to give the length.
    std::string_view bytes;
    std::vector<Key> keys;
};

const Key Esc = Key::Char(27);
const Key Unknown = Key::Scan(0);

// Where terminals send different bytes for one key, the forms share a case. A second parameter of
// 2 means Shift, 3 Alt and 5 Ctrl, so F1 gives 59 plain, then 84, 104 and 94; Shift on a cursor
// key changes nothing. Non-ASCII characters turn into their byte in code page 437, é into 0x82.
// The heart, the note, the left arrow and the inverse bullet are unknown instead, since their
// bytes 3, 13, 27 and 8 are those of Ctrl+C, Enter, Esc and Backspace.
TEST(KeyDecoder, KeyboardTable) {
    // Literals are cut after \x1b where a hex digit follows, as a hex escape takes in every digit
    // it can: "\x1bA" would be a single number too big for a char.
    const std::vector<Case> cases = {
        {"CR is Enter", "\r", {Key::Char(13)}},
        {"LF is Ctrl+J", "\n", {Key::Char(10)}},
        {"DEL and BS are Backspace", "\x7f\b", {Key::Char(8), Key::Char(8)}},
        {"control characters", "\x03\t\x01\x1a", {Key::Char(3), Key::Char(9), Key::Char(1), Key::Char(26)}},
        {"printable", "a Z~", {Key::Char('a'), Key::Char(' '), Key::Char('Z'), Key::Char('~')}},
        {"lone ESC", "\x1b", {Esc}},
        {"ESC ESC", "\x1b\x1b", {Esc, Esc}},
        {"Alt+Enter, Ctrl+Alt+C", "\x1b\r\x1b\x03", {Unknown, Unknown}},
        {"Alt+a non-ASCII character", "\x1b\xc3\xa9", {Unknown}},
        {"Alt+A, Alt+a",
         "\x1b"
         "A\x1b"
         "a",
         {Key::Scan(30), Key::Scan(30)}},
        {"Alt+Q, Alt+M", "\x1bq\x1bm", {Key::Scan(16), Key::Scan(50)}},
        {"Alt+1, Alt+0, Alt+=",
         "\x1b"
         "1\x1b"
         "0\x1b=",
         {Key::Scan(120), Key::Scan(129), Key::Scan(131)}},
        {"Alt+Backspace", "\x1b\x7f", {Key::Scan(14)}},
        {"cursor keys CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {Key::Scan(72), Key::Scan(80), Key::Scan(77), Key::Scan(75)}},
        {"cursor keys SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {Key::Scan(72), Key::Scan(80), Key::Scan(77), Key::Scan(75)}},
        {"Home forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {Key::Scan(71), Key::Scan(71), Key::Scan(71), Key::Scan(71)}},
        {"End forms", "\x1b[F\x1bOF\x1b[4~\x1b[8~", {Key::Scan(79), Key::Scan(79), Key::Scan(79), Key::Scan(79)}},
        {"Ins Del PgUp PgDn",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {Key::Scan(82), Key::Scan(83), Key::Scan(73), Key::Scan(81)}},
        {"Ctrl+Left/Right",
         "\x1b[1;5D\x1b[1;5C\x1bOd\x1bOc",
         {Key::Scan(115), Key::Scan(116), Key::Scan(115), Key::Scan(116)}},
        {"Ctrl+End", "\x1b[1;5F\x1b[4;5~\x1b[8^", {Key::Scan(117), Key::Scan(117), Key::Scan(117)}},
        {"Ctrl+Home", "\x1b[1;5H\x1b[1;5~\x1b[7^", {Key::Scan(119), Key::Scan(119), Key::Scan(119)}},
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Key::Scan(59), Key::Scan(60), Key::Scan(61), Key::Scan(62)}},
        {"F1-F4 VT220",
         "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
         {Key::Scan(59), Key::Scan(60), Key::Scan(61), Key::Scan(62)}},
        {"F1-F5 Linux console",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {Key::Scan(59), Key::Scan(60), Key::Scan(61), Key::Scan(62), Key::Scan(63)}},
        {"F5-F10",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {Key::Scan(63), Key::Scan(64), Key::Scan(65), Key::Scan(66), Key::Scan(67), Key::Scan(68)}},
        {"modified F1",
         "\x1b[1;2P\x1b[1;5P\x1b[1;3P\x1bO5P",
         {Key::Scan(84), Key::Scan(94), Key::Scan(104), Key::Scan(94)}},
        {"modified F10", "\x1b[21;2~\x1b[21;5~\x1b[21;3~", {Key::Scan(93), Key::Scan(103), Key::Scan(113)}},
        {"Alt and Ctrl cursor keys", "\x1b[1;3A\x1b[1;5B\x1b[1;2C", {Key::Scan(152), Key::Scan(145), Key::Scan(77)}},
        {"Shift+Tab", "\x1b[Z", {Key::Scan(15)}},
        {"unknown sequences whole",
         "\x1b[99~\x1b[?1;2c\x1b[1;2;3A\x1bOx\x1b[[Z",
         {Unknown, Unknown, Unknown, Unknown, Unknown}},
        {"sequence cut by ESC", "\x1b[1;\x1b[A", {Unknown, Key::Scan(72)}},
        {"UTF-8 with a byte",
         "\xc3\xa9\xe2\x96\x93\xe2\x98\xba\xc2\xa0",
         {Key::Char(0x82), Key::Char(0xB2), Key::Char(1), Key::Char(0xFF)}},
        {"pictures of editing keys",
         "\xe2\x99\xa5\xe2\x99\xaa\xe2\x86\x90\xe2\x97\x98",
         {Unknown, Unknown, Unknown, Unknown}},
        {"the picture of DEL", "\xe2\x8c\x82", {Unknown}},
        {"UTF-8 without a byte", "\xe2\x82\xac\xf0\x9f\x98\x80", {Unknown, Unknown}},
        {"broken UTF-8",
         "\x80\xc3"
         "A\xc0\xaf",
         {Unknown, Unknown, Key::Char('A'), Unknown, Unknown}},
        {"cut UTF-8 at the end", "\xe2\x96", {Unknown}},
        {"NUL is Ctrl+@", std::string_view("\0", 1), {Key::Scan(3)}},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(Decode(c.bytes)), Show(c.keys)) << c.name;
}

TEST(KeyDecoder, SequencesSplitAcrossReadsJoin) {
    const std::string_view bytes = "x\x1b[1;5Dy\xe2\x96\x93";
    // Cuts at 1 to 10 of the 11 bytes, so each part holds at least one byte and the cuts also fall
    // inside the escape sequence and the three-byte character.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        KeyDecoder decoder;
        const Clock::time_point t{};
        decoder.Feed(bytes.substr(0, cut), t);
        // 10 ms is within the 50 ms that a lone ESC waits. Past that time a cut right after ESC
        // would give Esc and then typed characters.
        decoder.Feed(bytes.substr(cut), t + 10ms);
        EXPECT_EQ(Show(Drain(decoder)), Show({Key::Char('x'), Key::Scan(115), Key::Char('y'), Key::Char(0xB2)}))
            << "cut at " << cut;
        EXPECT_FALSE(decoder.Deadline());
    }
}

TEST(KeyDecoder, LoneEscWaitsFiftyMilliseconds) {
    KeyDecoder decoder;
    const Clock::time_point t{};
    decoder.Feed("\x1b", t);
    EXPECT_EQ(decoder.Deadline(), t + 50ms);
    decoder.Feed({}, t + 49ms);
    EXPECT_FALSE(decoder.PopKey());
    // The limit itself counts as passed: nothing comes at 49 ms, Esc at 50 ms.
    decoder.Feed({}, t + 50ms);
    EXPECT_EQ(decoder.PopKey(), Esc);
    EXPECT_FALSE(decoder.Deadline());

    // A key after the deadline is a key of its own, not Alt with it.
    decoder.Feed("\x1b", t + 1s);
    decoder.Feed("x", t + 1s + 60ms);
    EXPECT_EQ(Show(Drain(decoder)), Show({Esc, Key::Char('x')}));

    // Within the deadline it is Alt+X; a second ESC starts a deadline of its own.
    decoder.Feed("\x1b", t + 2s);
    decoder.Feed("x\x1b", t + 2s + 40ms);
    // The second ESC came at 40 ms and waits 50 ms of its own, hence 90. It is still held when the
    // keys are drained, so only Alt+X comes out.
    EXPECT_EQ(decoder.Deadline(), t + 2s + 90ms);
    EXPECT_EQ(Show(Drain(decoder)), Show({Key::Scan(45)}));
}

// With only an introducer after it, ESC is taken as Alt held with that character. Once a parameter
// has come, that reading no longer fits and the whole piece counts as one unknown key.
TEST(KeyDecoder, UnfinishedSequencePastDeadline) {
    const std::vector<Case> cases = {
        {"ESC [ is Alt+[", "\x1b[", {Key::Scan(26)}},
        {"ESC O is Alt+O", "\x1bO", {Key::Scan(24)}},
        {"ESC [ 1 ; is unknown", "\x1b[1;", {Unknown}},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(Decode(c.bytes)), Show(c.keys)) << c.name;
}

// What a terminal sends that is no key (long control sequences, OSC, DCS,
// APC, PM and SOS strings) is dropped whole: nothing of it is typed.
std::string Repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Each entry has to give exactly one unknown key. The strings end at BEL or at ESC and a
// backslash, and the long entries check that the end is still found after thousands of bytes.
const std::vector<std::pair<const char*, std::string>> kDroppedSequences = {
    {"CSI with forty parameters", "\x1b[" + Repeat("1;", 40) + "m"},
    {"CSI past the longest held, ending in ~", "\x1b[" + std::string(100, '1') + "~"},
    {"CSI of 10000 bytes", "\x1b[" + std::string(10000, '9') + "A"},
    {"OSC with BEL", "\x1b]0;title\a"},
    {"OSC with ST", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
    {"long OSC", "\x1b]2;" + std::string(5000, 't') + "\a"},
    {"long OSC with ST", "\x1b]2;" + std::string(5000, 'u') + "\x1b\\"},
    {"DCS", "\x1bP1$r0m\x1b\\"},
    {"APC", "\x1b_Gi=1;OK\x1b\\"},
    {"PM", "\x1b^note\a"},
    {"SOS", "\x1bXstring\x1b\\"},
    {"CSI with an intermediate byte amid its parameters", "\x1b[<(<<" + std::string(60, '<') + "(<<~"},
};

TEST(KeyDecoder, LongSequencesAndStringsAreDroppedWhole) {
    for (const auto& [name, sequence] : kDroppedSequences) {
        // The b checks where the sequence ends: ended too early, some of its tail would be typed,
        // and ended too late, the b would be swallowed.
        EXPECT_EQ(Show(Decode("a" + sequence + "b")), Show({Key::Char('a'), Unknown, Key::Char('b')})) << name;
    }
}

TEST(KeyDecoder, DroppedSequencesDecodeAlikeHoweverTheReadsSplitThem) {
    for (const auto& [name, sequence] : kDroppedSequences) {
        const std::string bytes = "a" + sequence + "b\x1b[A";
        const std::vector<Key> whole = Decode(bytes);
        // Cuts near the edges and every 97th byte in between.
        for (std::size_t cut = 1; cut < bytes.size(); cut += (cut < 40 || cut + 40 > bytes.size()) ? 1 : 97) {
            KeyDecoder decoder;
            const Clock::time_point t{};
            decoder.Feed(std::string_view(bytes).substr(0, cut), t);
            decoder.Feed(std::string_view(bytes).substr(cut), t + 10ms);
            EXPECT_EQ(Show(Drain(decoder)), Show(whole)) << name << ", cut at " << cut;
            EXPECT_FALSE(decoder.Deadline()) << name << ", cut at " << cut;
        }
        // And fed a byte at a time.
        KeyDecoder decoder;
        Clock::time_point t{};
        // At 1 ms a byte the CSI of 10000 bytes takes about ten seconds, so the deadline has to
        // run from the latest byte and not from the ESC.
        for (char c : bytes) decoder.Feed(std::string_view(&c, 1), t += 1ms);
        EXPECT_EQ(Show(Drain(decoder)), Show(whole)) << name << ", byte by byte";
    }
}

TEST(KeyDecoder, StringEndsAtAnEscWithoutBackslashAndThatEscIsReadAgain) {
    EXPECT_EQ(Show(Decode("\x1b]0;x\x1b[A")), Show({Unknown, Key::Scan(72)}));
    EXPECT_EQ(Show(Decode("\x1b]0;" + std::string(200, 'x') + "\x1b[A")), Show({Unknown, Key::Scan(72)}));
}

// The same ESC ], ESC P and ESC X open strings when more follows in time. Here only the passing of
// the deadline turns them into Alt+], Alt+P and Alt+X.
TEST(KeyDecoder, StringIntroducersAloneAreAltKeys) {
    EXPECT_EQ(Show(Decode("\x1b]")), Show({Key::Scan(27)}));
    EXPECT_EQ(Show(Decode("\x1bP")), Show({Key::Scan(25)}));
    EXPECT_EQ(Show(Decode("\x1bX")), Show({Key::Scan(45)}));
}

TEST(KeyDecoder, AStringLeftOpenEndsWhenTheTerminalGoesQuiet) {
    KeyDecoder decoder;
    const Clock::time_point t{};
    decoder.Feed("\x1b]0;" + std::string(100, 'x'), t);
    decoder.Feed(std::string(100, 'y'), t + 40ms);
    // A read that goes on with the open string moves the deadline: 40 + 50 = 90 ms.
    EXPECT_EQ(decoder.Deadline(), t + 90ms);
    // By 200 ms the string has ended as one unknown key, so the z is typed rather than added to
    // it.
    decoder.Feed("z", t + 200ms);
    EXPECT_EQ(Show(Drain(decoder)), Show({Unknown, Key::Char('z')}));
    EXPECT_FALSE(decoder.Deadline());
}

TEST(KeyDecoder, ClearDropsEverything) {
    KeyDecoder decoder;
    // Leaves two finished keys and a begun sequence, so that Clear has both to drop. A sequence
    // kept by mistake would still have a deadline and later come out as Alt+[.
    decoder.Feed("ab\x1b[", Clock::time_point{});
    decoder.Clear();
    EXPECT_FALSE(decoder.PopKey());
    EXPECT_FALSE(decoder.Deadline());
}

}  // namespace
}  // namespace qsl
