#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks and builds qslprint into build/.
# Usage: tools/setup.sh [TARGET ...]   (default: everything, tests included)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libexpat1-dev libpng-dev
          libcups2-dev cups-daemon cups-client man-db libncurses-dev
          libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-dejavu-core poppler-utils glabels-data)
tools/need-packages.sh "${packages[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# At most eight build jobs: the machine may be shared.
jobs=$(nproc); ((jobs > 8)) && jobs=8
# Quiet when there is nothing to say: ninja's own words go, the compiler's stay.
ninja -C build --quiet -j"$jobs" "$@" | { grep -v -e '^ninja: no work to do\.$' -e '^ninja: Entering directory' || true; }
