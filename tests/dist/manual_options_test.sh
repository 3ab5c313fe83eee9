#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page of zimflash documents every long option and every DfuSe modifier that the
# program's own usage text names, so the two cannot drift apart.
#   manual_options_test.sh <zimflash> <manual page source>
set -euo pipefail
zimflash="$1"
manual="$2"

usage="$("$zimflash" --help 2>&1 >/dev/null)"
# Long options as "--name"; DfuSe modifiers as the first word of the lines indented by two tabs.
names="$(grep -o -e '--[a-z][a-z-]*' <<<"$usage" | sed 's/^--//'
    sed -n 's/^\t\t\([a-z][a-z-]*\)\t.*/\1/p' <<<"$usage")"
[ -n "$names" ] || { echo "FAIL: no options found in the usage text" && exit 1; }

missing=0
while read -r name; do
    # In roff every hyphen is written \-.
    if ! grep -q -F -e "${name//-/\\-}" "$manual"; then
        echo "FAIL: the manual page does not mention $name"
        missing=$((missing + 1))
    fi
done <<<"$names"
[ "$missing" -eq 0 ]
