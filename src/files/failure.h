// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two ways a run is cut short: a Failure of a file, picture, printer or
// console operation, raised to the error trap, and ProgramStop, which unwinds
// to main once the program has decided to end.

#include <stdexcept>
#include <string>
#include <vector>

namespace qsl {

// A failed operation. what() is the message text the operator may see,
// such as "File not found" or "Out of paper".
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The end of the program, thrown after the screen has said all it will.
// main() catches it, restores the terminal, writes `lines` again on the
// normal screen (so a FatalStop message stays readable) and exits.
struct ProgramStop {
    int status = 0;
    std::vector<std::string> lines;
    int signal = 0;  // ended by this signal: main re-raises it once restored
};

}  // namespace qsl
