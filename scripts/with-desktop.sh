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
window_manager_log=$(mktemp)
cleanup() {
    [ -n "$window_manager_pid" ] && kill "$window_manager_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -f "$window_manager_log"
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
start_window_manager() {
    openbox --sm-disable >>"$window_manager_log" 2>&1 &
    window_manager_pid=$!
}
start_window_manager
# The window manager has taken over once it owns the screen's manager selection; a window mapped
# before that would not be given the focus. One that ended before that is started again, twice at
# most; what it said goes with the failure.
restarts=0
for attempt in $(seq 1200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    if ! kill -0 "$window_manager_pid" 2>/dev/null && [ "$restarts" -lt 2 ]; then
        restarts=$((restarts + 1))
        start_window_manager
    fi
    if [ "$attempt" -eq 1200 ]; then
        echo "with-desktop.sh: the window manager did not start; it said:" >&2
        cat "$window_manager_log" >&2
        exit 1
    fi
    sleep 0.05
done

export QT_QPA_PLATFORM=xcb
"$@"
