#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats the C++ sources with clang-format (.clang-format at the top).
# Usage: tools/format.sh          formats every tracked .cpp and .h in place
#        tools/format.sh --check  changes nothing; fails and names the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."

tools/need-packages.sh clang-format
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --check ]]; then
    # clang-format names every place that differs; a line per file is enough.
    if ! report=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1); then
        grep -o '^[^:]*' <<<"$report" | sort -u
        exit 1
    fi
    exit 0
fi
clang-format -i "${sources[@]}"
