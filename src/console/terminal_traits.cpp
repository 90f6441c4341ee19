// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's traits from its terminfo entry. Kept apart from the rest of
// the console: the terminfo header defines many short macro names.

#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <string_view>

#include "console/renderer.h"

namespace qsl {

namespace {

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

bool HasString(const char* capability) {
    const char* value = ::tigetstr(capability);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

}  // namespace

TerminalTraits TraitsOfTerminal(const char* term) {
    TerminalTraits traits;
    if (term == nullptr || !IsPlainName(term)) return traits;
    // The entry is only read: no output goes to this descriptor.
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) return traits;
    int status = 0;
    TERMINAL* const previous = cur_term;
    if (::setupterm(term, sink, &status) == 0) {
        traits.repeat = HasString("rep");
        traits.scrollUp = HasString("indn");
        TERMINAL* const read = cur_term;
        ::set_curterm(previous);
        ::del_curterm(read);
    }
    ::close(sink);
    return traits;
}

}  // namespace qsl
