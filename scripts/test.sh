#!/usr/bin/env bash
# Runs every test headless: widgets on Qt's offscreen platform, the real
# program on X servers (Xvfb) that the tests start themselves, server
# databases on a PostgreSQL cluster of the run's own. With a second
# build folder (a sanitizer build, VELMORA_BUILD_FUZZ) every test runs again
# there, failing on any address, undefined-behaviour or leak report, and then
# each fuzzer runs for a bounded time (scripts/fuzz.sh). With a third (a
# thread-sanitizer build) and the names of the tests built there, those run
# again, failing on any report.
set -euo pipefail
build=$1
sanitized=${2:-}
threads=${3:-}
thread_tests=${4:-}
repo=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d /tmp/velmora-xdg.XXXXXX)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
chmod 700 "$XDG_RUNTIME_DIR"
# Beside a throwaway PostgreSQL server and a throwaway MariaDB server for the
# server databases' tests; when either cannot start, the run fails (the
# server tests never skip).
servers=("$repo/scripts/pg-test-server.sh" "$repo/scripts/mariadb-test-server.sh")
"${servers[@]}" ctest --test-dir "$build" --output-on-failure -j2

if [ -n "$sanitized" ]; then
    export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0
    export LSAN_OPTIONS=suppressions=$repo/scripts/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    "${servers[@]}" ctest --test-dir "$sanitized" --output-on-failure -j2
    "$repo/scripts/fuzz.sh" "$sanitized"
fi

if [ -n "$threads" ]; then
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$repo/scripts/tsan.supp
    "${servers[@]}" ctest --test-dir "$threads" --output-on-failure -j2 \
        -R "^($(echo "$thread_tests" | tr ' ' '|'))\$"
fi
