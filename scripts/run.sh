#!/usr/bin/env bash
# Starts the program, or says in one line why it cannot be shown.
set -euo pipefail
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "velmora: no display (DISPLAY is not set); run it in a desktop session or under Xvfb." >&2
    exit 1
fi
exec "$1"
