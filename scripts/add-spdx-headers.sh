#!/usr/bin/env bash
# Puts the licence line "SPDX-License-Identifier: MIT" at the top of every source file of the tree
# that lacks it, in the comment form of the file's language: after a "#!" line or an XML
# declaration, which must stay first. Running it again changes nothing.
# With --check it changes nothing, lists the files that lack the line and fails when there are any.
#
#   scripts/add-spdx-headers.sh [--check] [tree]      (tree: this repository by default)
set -euo pipefail

check=false
if [ "${1:-}" = "--check" ]; then
    check=true
    shift
fi
tree="${1:-$(dirname "$0")/..}"
cd "$tree"

readonly LICENCE="SPDX-License-Identifier: MIT"

# Sets `line` to the licence line as a comment of the file's language, or empty for a file that
# is not source (images, translations that lupdate rewrites, documents, the licence itself).
# Shell builtins only, here and below: the check runs over every file of the tree.
licence_line_for() {
    case "$1" in
    *.cpp | *.h | *.c | *.qml | *.js) line="// $LICENCE" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.sh.in | *.rules | *.desktop | *.supp | \
        .clang-format | .gitignore | qmldir | */qmldir | .ci/*) line="# $LICENCE" ;;
    *.xml | *.qrc | *.qrc.in) line="<!-- $LICENCE -->" ;;
    *.[1-8] | *.[1-8].in) line=".\\\" $LICENCE" ;;
    *) line="" ;;
    esac
}

# Only the first lines count: a file that merely mentions the line further down lacks it.
has_licence_line() {
    local first_lines
    mapfile -t -n 3 first_lines <"$1"
    [[ "${first_lines[*]}" == *"$LICENCE"* ]]
}

# Lines that must stay first: an interpreter line, an XML declaration.
keeps_first_line() {
    local first=""
    IFS= read -r first <"$1" || true
    [[ "$first" == "#!"* || "$first" == "<?xml"* ]]
}

add_licence_line() {
    local file="$1" line="$2" rest
    rest="$(mktemp)"
    if keeps_first_line "$file"; then
        {
            head -n 1 "$file"
            printf '%s\n' "$line"
            tail -n +2 "$file"
        } >"$rest"
    else
        {
            printf '%s\n' "$line"
            cat "$file"
        } >"$rest"
    fi
    # Written back into the same file, so that its mode (an executable script) stays.
    cat "$rest" >"$file"
    rm -f "$rest"
}

lacking=0
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    licence_line_for "$file"
    [ -n "$line" ] || continue
    has_licence_line "$file" && continue
    if $check; then
        echo "No licence line: $file"
        lacking=$((lacking + 1))
    else
        add_licence_line "$file" "$line"
    fi
done < <(git ls-files -z --cached --others --exclude-standard)

if $check && [ "$lacking" -gt 0 ]; then
    echo "$lacking source files lack \"$LICENCE\"; scripts/add-spdx-headers.sh adds it." >&2
    exit 1
fi
exit 0
