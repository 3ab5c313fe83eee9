#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/add-spdx-headers.sh on a small tree of each kind of file: the line in each language's
# comment form, after the lines that must stay first, scripts still executable, files that are not
# source untouched, a second run changing nothing, and the check naming what lacks the line.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/add-spdx-headers.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
cd "$tree"
git init -q .

printf 'int main() {}\n' >main.cpp
printf '// SPDX-License-Identifier: MIT\n#pragma once\n' >done.h
printf '#!/bin/sh\necho hi\n' >run.sh
printf '#!/bin/sh\nexit 0\n' >hook.sh.in
chmod +x run.sh
printf 'project(x)\n' >CMakeLists.txt
printf '<?xml version="1.0"?>\n<component/>\n' >app.metainfo.xml
printf '<!DOCTYPE RCC>\n<RCC/>\n' >res.qrc
printf '.TH X 1\n' >x.1.in
printf '[Desktop Entry]\n' >x.desktop
printf '# Notes\n' >notes.md
printf '\x89PNG\r\n' >icon.png
printf 'build/\n' >.gitignore
mkdir -p build && printf 'int generated;\n' >build/generated.cpp

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
expect_file() {
    [ "$(cat "$1")" = "$(printf "$2")" ] || fail "$1 holds: $(cat "$1")"
}

"$script" --check . >check.out 2>&1 && fail "--check passed a tree without licence lines"
grep -q "No licence line: main.cpp" check.out || fail "--check does not name main.cpp"
rm check.out

"$script" .
expect_file main.cpp '// SPDX-License-Identifier: MIT\nint main() {}'
expect_file done.h '// SPDX-License-Identifier: MIT\n#pragma once'
expect_file run.sh '#!/bin/sh\n# SPDX-License-Identifier: MIT\necho hi'
expect_file hook.sh.in '#!/bin/sh\n# SPDX-License-Identifier: MIT\nexit 0'
expect_file CMakeLists.txt '# SPDX-License-Identifier: MIT\nproject(x)'
expect_file app.metainfo.xml \
    '<?xml version="1.0"?>\n<!-- SPDX-License-Identifier: MIT -->\n<component/>'
expect_file res.qrc '<!-- SPDX-License-Identifier: MIT -->\n<!DOCTYPE RCC>\n<RCC/>'
expect_file x.1.in '.\\" SPDX-License-Identifier: MIT\n.TH X 1'
expect_file x.desktop '# SPDX-License-Identifier: MIT\n[Desktop Entry]'
expect_file notes.md '# Notes'
expect_file .gitignore '# SPDX-License-Identifier: MIT\nbuild/'
expect_file build/generated.cpp 'int generated;'
[ -x run.sh ] || fail "run.sh lost its executable bit"
[ "$(od -An -c icon.png | tr -d ' ')" = '211PNG\r\n' ] || fail "icon.png changed"

added_lines() { cat main.cpp run.sh app.metainfo.xml x.1.in; }
before="$(added_lines)"
"$script" .
[ "$before" = "$(added_lines)" ] || fail "a second run changed files"
"$script" --check . || fail "--check failed after the run"

[ "$failures" -eq 0 ]
