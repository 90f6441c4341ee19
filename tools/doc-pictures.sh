#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures of a sheet in each layout, docs/sheet-table.png
# and docs/sheet-lines.png: a test run of qsladif to a PDF, a sheet of Avery
# L7160 for a station's log of 21 contacts, drawn by qslpreview. Run it after
# a build (tools/setup.sh); it uses the programs in build/ (or the build
# directory named: tools/doc-pictures.sh build-home) and a station of its
# own in a temporary directory.
# Usage: tools/doc-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
station=$(mktemp -d)
trap 'rm -rf "$station"' EXIT

# Tom's profile with the default phrases, as the first start writes it.
printf '"%s","%s","%s","%s","%s","%s","%s","%s","%s","%s","%s"\r\n' Tom Q9ABC "100 W transceiver" \
    "3-element beam" "Please QSL - Thanks and 73! de " "Thanks for the QSL!  73 de " "Confirming our two way " \
    " contact on " " MHz. of" " at " " UTC.  Your signals were RST " >"$station/INFO.DTA"

# An ADIF field: <NAME:LENGTH>VALUE.
field() { printf '<%s:%d>%s ' "$1" "${#2}" "$2"; }
calls=(DL1ABC G4XYZ F5KLM OE3AX EA7JJ PA0RDY SM5QRT OK1FM HB9CVQ I2TKO ON4UN OH2BH SP9XYZ LY2AA YO3JW \
       K1ABC VE3ZZ JA1NUT VK2DX ZL1AXB PY2AAA)
modes=(SSB CW FT8 SSB CW FT8 RTTY)
frequencies=(14.205 7.012 14.074 21.290 10.115 7.074 14.085)
reports=(59 599 -12 57 579 -08 599)
{
    printf 'Made for the pictures of the README\n<EOH>\n'
    for at in "${!calls[@]}"; do
        kind=$((at % 7))
        field CALL "${calls[$at]}"
        field QSO_DATE "202612$(printf '%02d' $((at + 1)))"
        field TIME_ON "$(printf '%02d%02d' $(((at * 7 + 6) % 24)) $(((at * 13) % 60)))"
        field FREQ "${frequencies[$kind]}"
        field MODE "${modes[$kind]}"
        field RST_SENT "${reports[$kind]}"
        ((at % 4 == 1)) && field QSL_RCVD Y
        printf '<EOR>\n'
    done
} >"$station/log.adi"

for layout in table lines; do
    "$build/qsladif" --station "$station" "$station/log.adi" --stock 'Avery L7160' --layout "$layout" \
        -o "$station/$layout.pdf"
    "$build/qslpreview" "$station/$layout.pdf" --dpi 80 -o "docs/sheet-$layout.png"
    echo "docs/sheet-$layout.png"
done
