#pragma once
// Where a station's labels go: an "LPT1" entry in the station directory (a
// device, a link to one, a named pipe or a plain file), then the parallel
// and the USB printer device. qslprint and qsladif look the same way.

#include <string>
#include <vector>

#include "logging/station_log.h"

namespace qsl {

inline std::vector<std::string> StationPrinters(const std::string& stationDirectory = ".") {
    return {StationPath(stationDirectory, "LPT1"), "/dev/lp0", "/dev/usb/lp0"};
}

}  // namespace qsl
