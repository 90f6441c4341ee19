// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslpreview/printed_page.h"

#include <cstdio>
#include <optional>

#include "text/cp437.h"

namespace qsl::preview {

namespace {

constexpr std::uint8_t BS = 8, LF = 10, VT = 11, FF = 12, CR = 13, SO = 14, SI = 15, DC2 = 18, DC4 = 20, ESC = 27;

// Total bytes an ESC sequence takes after the ESC itself (its code byte
// included), as the ESC/P reference gives it; nullopt when the code is not
// one it has. `rest` starts at the code byte and may be cut short: the
// length returned can then exceed it.
std::optional<std::size_t> EscapeLength(std::string_view rest) {
    auto at = [&rest](std::size_t i) -> std::size_t {
        return i < rest.size() ? static_cast<std::uint8_t>(rest[i]) : 0;
    };
    // A count of data bytes in n1 + 256 n2 form at `i`.
    auto count16 = [&at](std::size_t i) { return at(i) + 256 * at(i + 1); };
    // Argument bytes up to and with a NUL, at most `most` values before it.
    auto toNul = [&rest](std::size_t from, std::size_t most) {
        std::size_t i = from;
        while (i < rest.size() && i - from < most && rest[i] != '\0') ++i;
        return i - from + 1;
    };
    switch (const std::uint8_t code = static_cast<std::uint8_t>(rest[0])) {
        case '#':
        case '0':
        case '1':
        case '2':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
        case '<':
        case '=':
        case '>':
        case '@':
        case 'E':
        case 'F':
        case 'G':
        case 'H':
        case 'M':
        case 'O':
        case 'P':
        case 'T':
        case 'g':
        case SO:
        case SI: return 1;
        case ' ':
        case '!':
        case '%':
        case '+':
        case '-':
        case '/':
        case '3':
        case 'A':
        case 'I':
        case 'J':
        case 'N':
        case 'Q':
        case 'R':
        case 'S':
        case 'U':
        case 'W':
        case 'a':
        case 'h':
        case 'i':
        case 'j':
        case 'k':
        case 'l':
        case 'm':
        case 'p':
        case 'q':
        case 'r':
        case 's':
        case 't':
        case 'w':
        case 'x':
        case '~':
        case 0x19: return 2;
        case '$':
        case '?':
        case '\\':
        case 'c':
        case 'e':
        case 'f': return 3;
        case ':':
        case 'X': return 4;
        case 'C':  // page length in lines (n), or in inches (NUL n)
            return at(1) == 0 ? 3 : 2;
        case 'B':  // vertical tabs, up to 16, ended by NUL
            return 1 + toNul(1, 16);
        case 'D':  // horizontal tabs, up to 32, ended by NUL
            return 1 + toNul(1, 32);
        case 'b':  // vertical tabs of channel n
            return 2 + toNul(2, 16);
        case 'K':
        case 'L':
        case 'Y':
        case 'Z':  // bit image, one byte a column
            return 3 + count16(1);
        case '^':  // 9-pin graphics, two bytes a column
            return 4 + 2 * count16(2);
        case '*': {  // bit image of density m: 1, 3 or 6 bytes a column
            const std::size_t m = at(1);
            const std::size_t perColumn = m < 8 ? 1 : (m >= 32 && m <= 40) ? 3 : (m >= 64 && m <= 73) ? 6 : 0;
            return 4 + perColumn * count16(2);
        }
        case '(':  // extended command: a letter, then n1 n2 counted bytes
            return 4 + count16(2);
        case '&': {  // user-defined characters first..last, each a0 a1 a2 and 3 a1 bytes
            std::size_t length = 4;
            for (std::size_t c = at(2); c <= at(3) && c < 256; ++c) {
                length += 3 + 3 * at(length + 1);
                if (length > rest.size()) break;
            }
            return length;
        }
        case '.': {  // raster graphics: c v h m nL nH, then m rows of (n + 7) / 8 bytes
            const std::size_t rowBytes = (count16(5) + 7) / 8;
            const std::size_t wanted = at(4) * rowBytes;
            std::size_t length = 7;
            if (at(1) == 0) return length + wanted;
            if (at(1) != 1) return length;
            // Run-length coded: a count byte below 128 takes count + 1 literal
            // bytes; one from 128 repeats the next byte 257 - count times.
            std::size_t made = 0;
            while (made < wanted && length < rest.size()) {
                const std::size_t counter = at(length);
                if (counter < 128) {
                    made += counter + 1;
                    length += counter + 2;
                } else {
                    made += 257 - counter;
                    length += 2;
                }
            }
            return made < wanted ? rest.size() + 1 : length;
        }
        default: (void)code; return std::nullopt;
    }
}

std::string EscapeName(std::uint8_t code) {
    if (code > ' ' && code < 0x7F) return std::string("ESC ") + static_cast<char>(code);
    char name[16];
    std::snprintf(name, sizeof name, "ESC 0x%02X", code);
    return name;
}

std::string ControlName(std::uint8_t byte) {
    static constexpr const char* kNames[32] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};
    return kNames[byte];
}

// The head: where the next character goes and in which print mode.
struct Head {
    int line = 0;
    int x = 0;
    bool condensed = false;
    bool doubleWidth = false;  // SO: until the line ends
    PrintQuality quality = PrintQuality::draft;

    int Advance() const {
        const int single = condensed ? kCondensedAdvance : kPicaAdvance;
        return doubleWidth ? 2 * single : single;
    }
};

// SO, by itself or after ESC: a line that starts so is a label's heading.
void StartDoubleWidth(PrintedPage& page, Head& head) {
    head.doubleWidth = true;
    if (head.x == 0 && (page.headingLines.empty() || page.headingLines.back() != head.line))
        page.headingLines.push_back(head.line);
}

}  // namespace

PrintedPage ReadPrinterStream(std::string_view bytes, int maxLines) {
    PrintedPage page;
    Head head;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t byte = static_cast<std::uint8_t>(bytes[i++]);
        if (byte >= ' ') {
            const int advance = head.Advance();
            const char32_t glyph = cp437::CodePoint(byte);
            const bool blank = glyph == U' ' || glyph == U'\u00A0';
            if (head.x + advance > kLineEnd) {
                if (!blank) ++page.clippedChars;
            } else if (head.line >= maxLines) {
                if (!blank) ++page.droppedChars;
            } else if (!blank) {
                page.chars.push_back({head.line, head.x, advance, glyph, head.quality});
                page.lastInkedLine = head.line;
            }
            head.x += advance;
            continue;
        }
        switch (byte) {
            case CR:
                head.x = 0;
                head.doubleWidth = false;
                break;
            case LF:  // ESC/P: a line feed also returns the carriage
            case VT:
            case FF:
                if (byte != LF) ++page.ignoredControls[ControlName(byte)];
                ++head.line;
                head.x = 0;
                head.doubleWidth = false;
                break;
            case BS: head.x = head.x > head.Advance() ? head.x - head.Advance() : 0; break;
            case SO: StartDoubleWidth(page, head); break;
            case DC4: head.doubleWidth = false; break;
            case SI: head.condensed = true; break;
            case DC2: head.condensed = false; break;
            case ESC: {
                if (i >= bytes.size()) {
                    page.truncatedEscape = "ESC";
                    break;
                }
                const std::uint8_t code = static_cast<std::uint8_t>(bytes[i]);
                const std::string_view rest = bytes.substr(i);
                const std::optional<std::size_t> length = EscapeLength(rest);
                if (!length) {
                    ++page.unknownEscapes[EscapeName(code)];
                    i += 1;
                    break;
                }
                if (*length > rest.size()) {
                    page.truncatedEscape = EscapeName(code);
                    i = bytes.size();
                    break;
                }
                const std::uint8_t argument = rest.size() > 1 ? static_cast<std::uint8_t>(rest[1]) : 0;
                if (code == 'x') {
                    if (argument == 0 || argument == '0') head.quality = PrintQuality::draft;
                    if (argument == 1 || argument == '1') head.quality = PrintQuality::letter;
                } else if (code == SO) {
                    StartDoubleWidth(page, head);
                } else if (code == SI) {
                    head.condensed = true;
                } else if (code != '~') {
                    ++page.skippedEscapes[EscapeName(code)];
                }
                i += *length;
                break;
            }
            default: ++page.ignoredControls[ControlName(byte)]; break;
        }
    }
    return page;
}

}  // namespace qsl::preview
