#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of qslprint (dpkg-buildpackage -us -uc -b) and
# says where it is. Installs what the build needs when it is missing.
# Usage: tools/package.sh        then: sudo dpkg -i <the .deb it names>
set -euo pipefail
cd "$(dirname "$0")/.."

tools/need-packages.sh --build-depends debhelper dpkg-dev

# The package's version is the project's.
version=$(sed -n 's/^project(qslprint VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
changelog=$(dpkg-parsechangelog -S Version)
if [[ $version != "$changelog" ]]; then
    echo "tools/package.sh: CMakeLists.txt says $version, debian/changelog $changelog" >&2
    exit 1
fi

# dpkg-buildpackage leaves the package beside the source tree; a copy of the
# tree keeps the sources and their build/ directory out of the way.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/qslprint-$version"
tar --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . | tar -C "$work/qslprint-$version" -xf -
# At most eight build jobs unless asked otherwise: the machine may be shared.
jobs=$(nproc); ((jobs > 8)) && jobs=8
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$jobs}
(cd "$work/qslprint-$version" && dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || {
    tail -40 "$work/build.log" >&2
    exit 1
}
mkdir -p dist
arch=$(dpkg --print-architecture)
deb="qslprint_${version}_${arch}.deb"
cp "$work/$deb" dist/
echo "$(pwd)/dist/$deb"
