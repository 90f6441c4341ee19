// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's traits from its terminfo entry, read here from the compiled
// entry file itself (term(5)): two string capabilities are all the renderer
// asks, and a terminfo library of its own would cost the program a shared
// library at every start.

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/renderer.h"
#include "files/failure.h"
#include "files/file_io.h"

namespace qsl {

namespace {

// The two kinds of compiled entry: numbers of 16 bits, and of 32 bits.
constexpr int kShortNumbersMagic = 0432;
constexpr int kLongNumbersMagic = 01036;
// The places of the two string capabilities among the standard strings.
constexpr std::size_t kParmIndex = 109;   // indn: scroll up n lines
constexpr std::size_t kRepeatChar = 121;  // rep: repeat a character n times
// An entry is a few KiB; the format allows no more than 32 KiB.
constexpr std::size_t kLargestEntry = 32768;

// A terminal type is a plain name: nothing that could reach a file outside
// the terminfo directories.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '+' || c == '-';
        if (!plain) return false;
    }
    return true;
}

int ShortAt(std::string_view bytes, std::size_t at) {
    const auto low = static_cast<std::uint8_t>(bytes[at]);
    const auto high = static_cast<std::uint8_t>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

// Where terminfo entries are looked for, in the order the terminfo library
// looks: $TERMINFO, ~/.terminfo, the directories of $TERMINFO_DIRS (an
// empty one standing for the system's), then the system's.
std::vector<std::string> EntryDirectories() {
    const std::array<std::string, 3> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    std::vector<std::string> directories;
    if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') directories.emplace_back(own);
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        directories.push_back(std::string(home) + "/.terminfo");
    bool systemNamed = false;
    if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr && *list != '\0') {
        std::string_view rest = list;
        for (;;) {
            const std::size_t colon = rest.find(':');
            const std::string_view directory = rest.substr(0, colon);
            if (directory.empty()) {
                directories.insert(directories.end(), system.begin(), system.end());
                systemNamed = true;
            } else {
                directories.emplace_back(directory);
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (!systemNamed) directories.insert(directories.end(), system.begin(), system.end());
    return directories;
}

// The compiled entry of `term` in `directory` (under its first letter, or
// that letter's hex code as some systems keep it), if a plain file is there.
std::optional<std::string> ReadEntry(const std::string& directory, std::string_view term) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(term.front());
    for (const std::string& letter : {std::string(1, term.front()), std::string{kHex[first >> 4], kHex[first & 15]}}) {
        // Most places hold no entry: they are passed by without a failure.
        const std::optional<ReadFile> file = OpenToReadIfThere(directory + "/" + letter + "/" + std::string(term));
        if (!file || !S_ISREG(file->status.st_mode)) continue;
        try {
            std::string entry = ReadToEnd(file->handle.get(), kLargestEntry);
            if (entry.size() <= kLargestEntry) return entry;
        } catch (const Failure&) {
            // Not readable: the next place.
        }
    }
    return std::nullopt;
}

}  // namespace

TerminalTraits TraitsOfEntry(std::string_view entry) {
    TerminalTraits traits;
    constexpr std::size_t kHeader = 12;
    if (entry.size() < kHeader) return traits;
    const int magic = ShortAt(entry, 0);
    if (magic != kShortNumbersMagic && magic != kLongNumbersMagic) return traits;
    const int names = ShortAt(entry, 2);
    const int booleans = ShortAt(entry, 4);
    const int numbers = ShortAt(entry, 6);
    const int strings = ShortAt(entry, 8);
    const int table = ShortAt(entry, 10);
    if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || table < 0) return traits;
    std::size_t at = kHeader + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
    at += at % 2;  // the numbers start on an even byte
    at += static_cast<std::size_t>(numbers) * (magic == kLongNumbersMagic ? 4 : 2);
    const std::size_t offsets = at;
    const std::size_t tableStart = offsets + 2 * static_cast<std::size_t>(strings);
    if (tableStart + static_cast<std::size_t>(table) > entry.size()) return traits;
    const std::string_view values = entry.substr(tableStart, static_cast<std::size_t>(table));
    // A capability is there when its offset points at a string that is not
    // empty; -1 (absent) and -2 (cancelled) are negative.
    const auto present = [&](std::size_t index) {
        if (index >= static_cast<std::size_t>(strings)) return false;
        const int offset = ShortAt(entry, offsets + 2 * index);
        if (offset < 0 || static_cast<std::size_t>(offset) >= values.size()) return false;
        const std::string_view value = values.substr(static_cast<std::size_t>(offset));
        const std::size_t end = value.find('\0');
        return end != std::string_view::npos && end > 0;
    };
    traits.repeat = present(kRepeatChar);
    traits.scrollUp = present(kParmIndex);
    return traits;
}

TerminalTraits TraitsOfTerminal(const char* term) {
    if (term == nullptr || !IsPlainName(term)) return {};
    for (const std::string& directory : EntryDirectories()) {
        if (const std::optional<std::string> entry = ReadEntry(directory, term)) return TraitsOfEntry(*entry);
    }
    return {};
}

}  // namespace qsl
