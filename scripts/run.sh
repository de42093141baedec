#!/usr/bin/env bash
# Starts the program given, or says in one line why its window cannot be
# shown. Without an argument it only checks for a display.
set -euo pipefail
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "velmora: no display to show the window on (DISPLAY is not set); run it in a desktop session or under Xvfb." >&2
    exit 1
fi
[ $# -eq 0 ] && exit 0
exec "$1"
