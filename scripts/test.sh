#!/usr/bin/env bash
# Runs every test headless: widgets on Qt's offscreen platform, the real
# program on X servers (Xvfb) that the tests start themselves.
set -euo pipefail
build=$1
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d /tmp/velmora-xdg.XXXXXX)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$build" --output-on-failure -j2
