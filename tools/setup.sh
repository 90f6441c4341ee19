#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what a fresh Debian machine lacks to build and run qslprint, and
# builds it into build/.
# Usage: tools/setup.sh [--tests] [TARGET ...]   (default: everything build/ is set up for)
# A new build/ is set up for the programs alone; --tests sets it up for the
# tests and benchmarks too (tools/test.sh installs what they need first),
# and it stays so.
set -euo pipefail
cd "$(dirname "$0")/.."

# Building needs what the package's build does (debian/control); running,
# beyond the libraries built against, the default font of the labels on
# sheets.
tools/need-packages.sh --build-depends fonts-dejavu-core

options=()
if [[ ${1:-} == --tests ]]; then
    shift
    options=(-DQSL_TESTS=ON -DQSL_BENCH=ON)
elif [[ ! -f build/CMakeCache.txt ]]; then
    options=(-DQSL_TESTS=OFF -DQSL_BENCH=OFF)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
# At most eight build jobs: the machine may be shared.
jobs=$(nproc); ((jobs > 8)) && jobs=8
# Quiet when there is nothing to say: ninja's own words go, the compiler's stay.
ninja -C build --quiet -j"$jobs" "$@" | { grep -v -e '^ninja: no work to do\.$' -e '^ninja: Entering directory' || true; }
