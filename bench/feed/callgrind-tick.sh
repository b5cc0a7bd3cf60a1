#!/bin/sh
# Counts under callgrind the instructions of the feed tab's list ticks (a minute of them, each with its
# repaint) and of one second of the bar's resting frames between two ticks: counts that stay put on a
# noisy machine, unlike times. Prints each tick's count, then min / median / max.
#
#   bench/feed/callgrind-tick.sh BUILD_DIR
set -eu
build=${1:?usage: callgrind-tick.sh BUILD_DIR}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
    --callgrind-out-file="$out/callgrind.out" "$build/bench/feed/bench_feed" >"$out/log" 2>&1 || {
    cat "$out/log" >&2
    exit 1
}
for dump in "$out"/callgrind.out.*; do
    name=$(sed -n 's/^desc: Trigger: Client Request: *//p' "$dump" | head -n 1)
    count=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$dump" | head -n 1)
    printf '%s\t%s\n' "$name" "$count"
done >"$out/counts"
grep '^tick' "$out/counts" | sort -k2 -n | awk -F '\t' '{ printf "%-8s %10d instructions\n", $1 ":", $2 }'
grep '^tick' "$out/counts" | cut -f 2 | sort -n | awk '{ v[NR] = $1 } END {
    printf "ticks: min %d, median %d, max %d instructions\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
grep -v '^tick' "$out/counts" | awk -F '\t' '{ printf "%s: %d instructions\n", $1, $2 }'
