#!/bin/sh
# Counts the instructions of one steady diorama frame (396 x 176 points at device pixel ratio 2, four lit
# islands, sixteen visitors, every tag and bubble shown) under callgrind: a count that stays put on a
# noisy machine, unlike a time.
#
#   bench/diorama/callgrind-frame.sh BUILD_DIR [cached|direct] [islands|street|cafe]
set -eu
build=${1:?usage: callgrind-frame.sh BUILD_DIR [cached|direct] [islands|street|cafe]}
mode=${2:-cached}
theme=${3:-islands}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
    --callgrind-out-file="$out/callgrind.out" \
    "$build/bench/diorama/bench_diorama" --callgrind-frame="$mode" --theme="$theme" >"$out/log" 2>&1 || {
    cat "$out/log" >&2
    exit 1
}
count=$(sed -n "s/^totals: *\([0-9]*\).*/\1/p" "$out/callgrind.out" | head -n 1)
echo "$mode $theme frame: $count instructions"
