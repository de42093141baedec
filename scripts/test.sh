#!/usr/bin/env bash
# Runs every test headless: widgets on Qt's offscreen platform, the real
# program on X servers (Xvfb) that the tests start themselves, server
# databases on a PostgreSQL cluster of the run's own.
set -euo pipefail
build=$1
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d /tmp/velmora-xdg.XXXXXX)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
chmod 700 "$XDG_RUNTIME_DIR"
# Beside a throwaway PostgreSQL server for the server databases' tests; when
# it cannot start, the run fails (the server tests never skip).
"$(dirname "$0")/pg-test-server.sh" ctest --test-dir "$build" --output-on-failure -j2
