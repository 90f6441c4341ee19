// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a screen picture is read from: the station directory (the current
// directory) first, then the directory of the installed pictures.

#include <string>

namespace qsl {

// The name to open for the picture `fileName`: `fileName` itself when the
// current directory has an entry of that name (whatever it is, so that the
// station's own file and its faults stand), else the installed copy when
// `pictureDirectory` has one, else `fileName` again (whose open then fails
// with "File not found"). An empty `pictureDirectory` looks nowhere else.
std::string FindPicture(const std::string& fileName, const std::string& pictureDirectory);

}  // namespace qsl
