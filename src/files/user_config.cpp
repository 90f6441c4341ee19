// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/user_config.h"

#include <cstdlib>

namespace qsl {

// Takes the first absolute path the environment offers: a variable that is unset, empty or
// relative fails the test for a leading slash.
std::optional<std::string> UserConfigDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
    return std::nullopt;
}

}  // namespace qsl
