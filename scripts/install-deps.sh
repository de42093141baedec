#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt; otherwise it prints the one apt line to run and fails.
set -euo pipefail

packages=(
    # the build
    cmake g++ make ninja-build pkg-config
    qt6-base-dev libgl-dev
    libsqlite3-dev
    # the window's standard sans-serif
    fonts-dejavu-core
    # the tests: an X server, a window manager and tools to drive them
    sqlite3 xvfb openbox xdotool x11-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages; install them with:"
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
