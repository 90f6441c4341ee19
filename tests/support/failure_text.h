// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tests compare the message of a raised Failure; this turns "raised or not"
// and "with which text" into one comparable string.

#include <string>

#include "files/failure.h"

namespace qsl::test {

// The message of the Failure that `action` raises, or "" when it raises none.
template <typename Action>
std::string FailureOf(Action action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

}  // namespace qsl::test
