#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A manual page renders without a single warning of man or groff, as Debian's checks render it.
#   manual_warnings_test.sh <manual page>
set -euo pipefail
warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)"
[ -z "$warnings" ] || { echo "$warnings" && exit 1; }
