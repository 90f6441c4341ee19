// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's directory of settings, where programs keep what a user sets
// for all of them: $XDG_CONFIG_HOME, else ~/.config.

#include <optional>
#include <string>

namespace qsl {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config when
// HOME is one; nothing when neither is.
std::optional<std::string> UserConfigDirectory();

}  // namespace qsl
