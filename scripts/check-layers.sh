#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails on an include that points up a layer, or sideways between two folders of one level, and
# names each such file and include. An include names a file by its folder ("dfu/requests.h"); one
# of the file's own folder may go without.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers, bottom to top; the folders of one entry share a level.
LAYERS=(
    "core"
    "usb"
    "dfu"
    "dfuse"
    "product"
    "engine"
    "cli app"
)

level_table=""
folders=()
for level in "${!LAYERS[@]}"; do
    for folder in ${LAYERS[$level]}; do
        level_table+="$folder=$level "
        # A layer may not exist yet; its level still binds the includes that name it.
        if [ -d "$folder" ]; then
            folders+=("$folder")
        fi
    done
done

find "${folders[@]}" -name '*.h' -o -name '*.cpp' | sort | xargs awk -v table="$level_table" '
BEGIN {
    count = split(table, entries, " ")
    for (i = 1; i <= count; ++i) {
        split(entries[i], pair, "=")
        level[pair[1]] = pair[2]
    }
}
FNR == 1 {
    split(FILENAME, path, "/")
    own = path[1]
}
/^[ \t]*#[ \t]*include[ \t]*["<]/ {
    target = $0
    sub(/^[^"<]*["<]/, "", target)
    sub(/[">].*$/, "", target)
    where = FILENAME ":" FNR ": " $0
    if (target ~ /(^|\/)\.\.\//) {
        print where ": a relative path; name the folder instead" > "/dev/stderr"
        failed = 1
        next
    }
    split(target, parts, "/")
    folder = parts[1]
    if (!(folder in level) || folder == own)
        next
    if (level[folder] > level[own]) {
        print where ": points up from " own "/ to " folder "/" > "/dev/stderr"
        failed = 1
    } else if (level[folder] == level[own]) {
        print where ": points sideways from " own "/ to " folder "/ of the same level" > "/dev/stderr"
        failed = 1
    }
}
END { exit failed }
' || {
    order=$(printf ' < %s' "${LAYERS[@]// /, }")
    echo "check-layers: includes must point down the layers (${order# < })" >&2
    exit 1
}
echo "check-layers: every include points down the layers"
