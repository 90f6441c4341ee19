#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds qslprint, prepares a station directory and starts the program in it.
# Usage: tools/start.sh [STATION_DIR]   (default: station/ beside the sources)
# The directory keeps its "INFO.DTA" and any picture already there; missing
# pictures are copied from the build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
station="${1:-$here/station}"

"$here/tools/setup.sh" qslprint qsladif qslpreview qslscreen screens
mkdir -p "$station"
for picture in "$here"/build/screens/*.ovr "$here"/build/screens/*.OVR; do
    [[ -e $picture ]] || continue
    [[ -e $station/$(basename "$picture") ]] || cp "$picture" "$station/"
done
cd "$station"
exec "$here/build/qslprint"
