#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing need, skipping those already present.
# With --package, also those that building the Debian package and checking it need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    libusb-1.0-0-dev
    umockdev libumockdev-dev
    googletest libgtest-dev libgmock-dev
    zlib1g-dev
    qtbase5-dev qtdeclarative5-dev qtdeclarative5-dev-tools qttools5-dev qttools5-dev-tools
    qtbase5-private-dev qtdeclarative5-private-dev
    qml-module-qtquick2 qml-module-qtquick-controls2 qml-module-qtquick-templates2
    qml-module-qtquick-window2 qml-module-qtquick-layouts qml-module-qt-labs-platform
    fonts-dejavu-core fonts-noto-cjk
    xvfb xauth x11-utils xdotool openbox
    python3-pyatspi at-spi2-core dbus-daemon dbus-bin
    clang libclang-rt-dev llvm
    desktop-file-utils appstream man-db groff-base
)
# dpkg-shlibdeps computes the package's dependencies; CPack finds the programs for it with file.
if [ "${1:-}" = "--package" ]; then
    packages+=(dpkg-dev file lintian)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
