#!/bin/sh
# Counts the instructions of a steady diorama frame (396 x 176 points, four lit islands, sixteen visitors,
# every tag and bubble shown) under callgrind: a count that stays put on a noisy machine, unlike a time.
# cached and direct paint one whole frame at device pixel ratio 2; changes paints a second of frames into
# a kept buffer, only where each frame differs from the last (as the running stage does), and prints the
# mean of one frame, at the given ratio (2 unless told).
#
#   bench/diorama/callgrind-frame.sh BUILD_DIR [cached|direct|changes] [islands|street|cafe] [SCALE]
set -eu
build=${1:?usage: callgrind-frame.sh BUILD_DIR [cached|direct|changes] [islands|street|cafe] [SCALE]}
mode=${2:-cached}
theme=${3:-islands}
scale=${4:-2}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
    --callgrind-out-file="$out/callgrind.out" \
    "$build/bench/diorama/bench_diorama" --callgrind-frame="$mode" --theme="$theme" --scale="$scale" >"$out/log" 2>&1 || {
    cat "$out/log" >&2
    exit 1
}
count=$(sed -n "s/^totals: *\([0-9]*\).*/\1/p" "$out/callgrind.out" | head -n 1)
frames=1
[ "$mode" = changes ] && frames=60
echo "$mode $theme frame at ${scale}x: $((count / frames)) instructions"
