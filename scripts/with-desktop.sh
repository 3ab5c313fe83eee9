#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on a desktop of its own: a virtual X server (Xvfb) of 1280x1024 with the openbox
# window manager, as a user's session would have, for what the offscreen platform cannot show
# (separate dialog windows, popups, window sizes, scaling). Usage: with-desktop.sh command...
set -euo pipefail

# Listing a test program's cases (the build does it after linking) shows no window: it needs no
# desktop, and must not fail because a loaded machine starts one slowly.
for argument in "$@"; do
    [ "$argument" = "--gtest_list_tests" ] && exec "$@"
done

# Xvfb picks a free display itself and writes its number to the file descriptor given.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
window_manager_pid=
cleanup() {
    [ -n "$window_manager_pid" ] && kill "$window_manager_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

for attempt in $(seq 1200); do
    [ -s "$display_file" ] && break
    if [ "$attempt" -eq 1200 ]; then
        echo "with-desktop.sh: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
openbox --sm-disable >/dev/null 2>&1 &
window_manager_pid=$!
# The window manager has taken over once it owns the screen's manager selection; a window mapped
# before that would not be given the focus.
for attempt in $(seq 1200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    if [ "$attempt" -eq 1200 ]; then
        echo "with-desktop.sh: the window manager did not start" >&2
        exit 1
    fi
    sleep 0.05
done

export QT_QPA_PLATFORM=xcb
"$@"
