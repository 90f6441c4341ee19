#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds qslprint with its tests and runs every test.
# Usage: tools/test.sh [--sanitize]   (--sanitize: AddressSanitizer and UBSan build in build-asan/)
# Says little when all is well: the tests that fail or are skipped, with the
# output of those that fail, and CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
# The machine may be shared: at most 8 jobs unless QSL_JOBS says otherwise.
jobs=${QSL_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}

# What the tests and benchmarks need beyond building and running, which
# tools/setup.sh installs: GoogleTest and Google Benchmark, libvterm that
# reads the screen back, libpng for the preview's pictures, CUPS for a cupsd
# of the tests' own (with its client tools and the drivers of a queue that
# has one), man for the manual pages, poppler's tools that read a PDF back,
# gLabels' templates, the country files of Debian's hamradio-files, strace
# that shows which files a run opens, and a MariaDB server of the tests' own
# for CQRLOG's log.
packages=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libpng-dev cups man-db poppler-utils glabels-data
          hamradio-files strace mariadb-server)
tools/need-packages.sh "${packages[@]}"

# CTest's report without a line for each test that passed, and without the
# dots that pad every test name to the length of the longest.
quiet_report() {
    sed -E -e '/^ *Start +[0-9]+: /d' \
           -e '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$/d' \
           -e '/^(Internal ctest changing into directory:|Test project) /d' \
           -e 's/ \.{3,}/ /'
}

if [[ ${1:-} == --sanitize ]]; then
    tools/setup.sh --tests -j"$jobs" >/dev/null
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQSL_SANITIZE=ON -DQSL_BENCH=OFF >/dev/null
    ninja -C build-asan --quiet -j"$jobs" | { grep -v -e '^ninja: no work to do\.$' -e '^ninja: Entering directory' || true; }
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # Suppressions are used quietly: the tools under test keep their standard error as they write it.
    export LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan_suppressions.txt:print_suppressions=0
    ctest --test-dir build-asan --output-on-failure -j"$jobs" 2>&1 | quiet_report
else
    tools/setup.sh --tests -j"$jobs"
    ctest --test-dir build --output-on-failure -j"$jobs" 2>&1 | quiet_report
fi
