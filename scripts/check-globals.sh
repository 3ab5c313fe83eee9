#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails on any variable with static storage in the built libraries of the low layers (core, usb,
# dfu, dfuse, and the product layer above them), naming each with its library and object file:
# their state belongs in the context the caller passes down, so that two engine calls can run at
# once. A variable counts when it lives in a writable section (.data, .bss and their named and
# thread-local variants); a function-local static and its guard variable count too. Constant
# tables (.rodata, and .data.rel.ro where tables of pointers and typeinfo land) are fine, as are
# the compiler's own exception-handling references and AddressSanitizer's ODR indicators.
# Usage: scripts/check-globals.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 64
fi
build_dir=$1

LIBRARIES=(
    core/libzimflash_core.a
    usb/libzimflash_usb.a
    dfu/libzimflash_dfu.a
    dfuse/libzimflash_dfuse.a
    product/libzimflash_product.a
)

found=""
for library in "${LIBRARIES[@]}"; do
    path="$build_dir/$library"
    if [ ! -f "$path" ]; then
        echo "check-globals: $path is missing; build it first" >&2
        exit 1
    fi
    # objdump -t prints, per archive member, "member.o:     file format ..." and then one line
    # per symbol: value, seven flag characters (the seventh the type: F function, f file, O
    # object, blank for thread-local and untyped ones; the sixth d for a section symbol), the
    # section, a tab, the size and the name.
    found+=$(objdump -t "$path" | awk -v library="${library##*/}" '
/:[ \t]+file format / {
    member = $1
    sub(/:$/, "", member)
    next
}
/^[0-9a-f]+ / && length($0) > 26 {
    flags = substr($0, 18, 7)
    rest = substr($0, 26)
    tab = index(rest, "\t")
    if (tab == 0)
        next
    section = substr(rest, 1, tab - 1)
    split(substr(rest, tab + 1), size_and_name, " ")
    name = size_and_name[length(size_and_name)]
    type = substr(flags, 7, 1)
    if (substr(flags, 6, 1) == "d" || type == "F" || type == "f")
        next
    if (section ~ /^\.data\.rel\.ro/ || section !~ /^\.(data|bss|tdata|tbss)(\.|$)/)
        next
    if (name ~ /^DW\.ref\./ || name ~ /^__odr_asan\./)
        next
    print library "(" member "): " section ": " name
}
' | c++filt)$'\n'
done

found=$(printf '%s' "$found" | sed '/^$/d')
if [ -n "$found" ]; then
    printf '%s\n' "$found" >&2
    count=$(printf '%s\n' "$found" | wc -l)
    echo "check-globals: $count variables with static storage in core/ usb/ dfu/ dfuse/ product/;" \
        "move them into the context passed down the layers" >&2
    exit 1
fi
echo "check-globals: no variables with static storage in core/ usb/ dfu/ dfuse/ product/"
