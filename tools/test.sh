#!/usr/bin/env bash
# Builds qslprint with its tests and runs every test.
# Usage: tools/test.sh [--sanitize]   (--sanitize: AddressSanitizer and UBSan build in build-asan/)
set -euo pipefail
cd "$(dirname "$0")/.."
# The machine may be shared: at most 8 jobs unless QSL_JOBS says otherwise.
jobs=${QSL_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}

if [[ ${1:-} == --sanitize ]]; then
    tools/setup.sh -j"$jobs" >/dev/null
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQSL_SANITIZE=ON -DQSL_BENCH=OFF >/dev/null
    ninja -C build-asan -j"$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
else
    tools/setup.sh -j"$jobs"
    ctest --test-dir build --output-on-failure -j"$jobs"
fi
