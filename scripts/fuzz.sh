#!/usr/bin/env bash
# Runs each libFuzzer target of a sanitizer build for a bounded time, starting
# from its seed corpus in fuzz/corpus/<target> (left unchanged: new inputs go to
# a scratch folder). Fails on the first crash, sanitizer report or broken check.
# Usage: scripts/fuzz.sh BUILD [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-${VELMORA_FUZZ_SECONDS:-25}}
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/velmora-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

for corpus in "$repo"/fuzz/corpus/*/; do
    target=$(basename "$corpus")
    mkdir -p "$scratch/$target"
    log=$scratch/$target.log
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$scratch/" \
            "$scratch/$target" "$corpus" >"$log" 2>&1; then
        cat "$log" >&2
        for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
            [ -e "$crash" ] && { echo "input that failed ($crash):" >&2; od -c "$crash" | head -20 >&2; }
        done
        echo "fuzz: $target FAILED" >&2
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target ok, $runs inputs in ${seconds} s"
done
