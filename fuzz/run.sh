#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang and runs each of them, all at once, for
# SECONDS seconds (default 60). Prints one summary line per target and exits
# non-zero if any target found a crash, a hang or a broken invariant.
#
#   fuzz/run.sh [SECONDS]
#
# QSL_FUZZ_BUILD_DIR chooses the build directory (default build-fuzz at the top
# of the checkout). The seed corpus in fuzz/corpus/ is only read: inputs found
# while fuzzing go to <build>/corpus/, crash inputs to <build>/crashes/.
set -euo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz/run.sh [SECONDS]" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${QSL_FUZZ_BUILD_DIR:-$here/../build-fuzz}

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" >/dev/null
cmake --build "$build" --parallel >/dev/null
build=$(cd "$build" && pwd)
# The targets as the build lists them (every NAME_fuzz.cpp of fuzz/).
mapfile -t targets < "$build/targets.txt"

for target in "${targets[@]}"; do
    rm -rf "$build/crashes/$target"
    mkdir -p "$build/corpus/$target" "$build/crashes/$target"
    # -timeout makes a hang a finding; the first corpus folder takes new inputs.
    "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target/" \
        "$build/corpus/$target" "$here/corpus/$target" >"$build/$target.log" 2>&1 &
    pids+=("$!")
done

status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then code=0; else code=$?; fi
    log=$build/$target.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    crashes=$(find "$build/crashes/$target" -type f | wc -l)
    printf '%-14s %12s executions %6s s %3d crashes' "$target" "${runs:-?}" "${time:-?}" "$crashes"
    if [[ $code -ne 0 || $crashes -ne 0 ]]; then
        status=1
        printf '   FAILED (exit %d; log %s; inputs in %s)' "$code" "$log" "$build/crashes/$target"
    fi
    printf '\n'
done
exit "$status"
