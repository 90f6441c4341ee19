#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs those of the Debian packages named that are missing, with apt-get
# (through sudo when not root). --build-depends adds the packages that
# building qslprint needs: the Build-Depends of debian/control.
# Usage: tools/need-packages.sh [--build-depends] [PACKAGE...]
set -euo pipefail

wanted=()
if [[ ${1:-} == --build-depends ]]; then
    shift
    # The field and its continuation lines, one package a line, without
    # versions; debhelper-compat is the packaging's own (tools/package.sh
    # asks for debhelper, which provides it).
    control="$(dirname "$0")/../debian/control"
    mapfile -t wanted < <(awk '/^Build-Depends:/ {sub(/^[^:]*:/, ""); field = 1; print; next}
                               field && /^[ \t]/ {print; next} {field = 0}' "$control" |
        tr ',' '\n' | sed -E -e 's/\(.*\)//' -e 's/^[[:space:]]+|[[:space:]]+$//g' | grep -v -e '^$' -e '^debhelper-compat$')
fi
wanted+=("$@")

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
