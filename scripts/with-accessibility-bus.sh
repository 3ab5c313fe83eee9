#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command with an accessibility bus of its own, as a desktop session with a screen reader
# has: a session bus, the AT-SPI bus launcher on it and the accessibility bus it starts, and Qt
# programs told to expose their windows there. Needs a display (the launcher announces the bus on
# the screen's root window too): run it inside with-desktop.sh. Usage: with-accessibility-bus.sh
# command...
set -euo pipefail

# The accessibility bus's socket goes in the runtime directory: one of its own, so that no other
# session's is ever taken.
runtime_dir=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime_dir
# The session bus writes its address to the file descriptor given once it listens. It stays a
# child of this script, so that it goes with it even when this script is killed.
address_file=$(mktemp)
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$address_file" &
session_bus_pid=$!
launcher_pid=
cleanup() {
    if [ -n "$launcher_pid" ]; then
        kill "$launcher_pid" 2>/dev/null || true
    fi
    kill "$session_bus_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$address_file" "$runtime_dir"
}
trap cleanup EXIT

for attempt in $(seq 1200); do
    [ -s "$address_file" ] && break
    if ! kill -0 "$session_bus_pid" 2>/dev/null || [ "$attempt" -eq 1200 ]; then
        echo "with-accessibility-bus.sh: the session bus did not start" >&2
        exit 1
    fi
    sleep 0.05
done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$address_file")
export DBUS_SESSION_BUS_ADDRESS

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher_pid=$!
# The launcher has taken over once it owns its name on the session bus. Asked directly, the
# name would be activated: a second launcher, not this script's.
for attempt in $(seq 1200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true" \
        && break
    if ! kill -0 "$launcher_pid" 2>/dev/null || [ "$attempt" -eq 1200 ]; then
        echo "with-accessibility-bus.sh: the accessibility bus did not start" >&2
        exit 1
    fi
    sleep 0.05
done

# Qt exposes its windows on the bus only while a screen reader asks for it, unless told always.
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
