#!/usr/bin/env bash
# Counts under callgrind the instructions of the feed tab's list ticks on the real window: the demo in a
# private test desktop (scripts/test-env), pinned open by a click on the bar and switched to the feed tab
# by a click on its pill, as a person does it. Callgrind collects only inside a list tick and inside
# the window's paint-and-flush, and counts each paint on its own; a tick's count is that of the paint
# after it, the tick included. Prints the ticks' counts in order, then first / min / median / max. Set
# QT_SCALE_FACTOR=2 for 2×. The demo runs under valgrind, so the ticks are those of real time.
#
#   bench/feed/callgrind-window-tick.sh BUILD_DIR [SECONDS]
set -euo pipefail
shopt -s nullglob
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${1:-} != --inside ]]; then
    build=$(cd "${1:?usage: callgrind-window-tick.sh BUILD_DIR [SECONDS]}" && pwd)
    exec "$here/../../scripts/test-env" "$here/callgrind-window-tick.sh" --inside "$build" "${2:-70}"
fi
build=$2 hold=$3
demo="$build/app/tidewick-demo/tidewick-demo"
out=$(mktemp -d)
app=
cleanup() {
    if [[ -n $app ]]; then
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
    fi
    rm -rf "$out"
}
trap cleanup EXIT

valgrind --tool=callgrind --collect-atstart=no --toggle-collect='tidewick::NotchView::onListTick()' \
    --toggle-collect='QWidgetRepaintManager::paintAndFlush()' \
    --dump-after='QWidgetRepaintManager::paintAndFlush()' --callgrind-out-file="$out/callgrind.out" \
    "$demo" --stats 1 >"$out/stats.txt" 2>"$out/log.txt" &
app=$!
dumps() { # how many counts callgrind has written so far
    local written=("$out"/callgrind.out.*)
    echo "${#written[@]}"
}
last() { grep '^stats ' "$out/stats.txt" | tail -n1 | tr ' ' '\n' | awk -F= -v k="$1" '$1 == k { print $2 }'; }
wait_state() { # wait_state STATE SECONDS
    for _ in $(seq $(($2 * 10))); do
        [[ $(last state) == "$1" ]] && return 0
        sleep 0.1
    done
    echo "callgrind-window-tick: the panel did not become $1 within $2 s" >&2
    tail -n 20 "$out/log.txt" >&2
    exit 1
}
wait_state compact 180
sleep 5
geometry=$(xwininfo -root -tree | awk 'index($0, "(\"tidewick-demo\" ") { print $(NF - 1); exit }')
[[ $geometry =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || { echo "callgrind-window-tick: no panel window" >&2; exit 1; }
xdotool mousemove $((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((BASH_REMATCH[4] + 10 * ${QT_SCALE_FACTOR:-1}))
sleep 0.5
xdotool click 1
wait_state expanded 30
sleep 8
pill=$(last feed_pill)
[[ -n $pill ]] || { echo "callgrind-window-tick: no feed pill reported" >&2; exit 1; }
# The paints before the click are the diorama tab's.
before=$(dumps)
xdotool mousemove "${pill%,*}" "${pill#*,}" click 1
xdotool mousemove 200 700
sleep "$hold"
kill "$app"
wait "$app" 2>/dev/null || true
app=

# Callgrind numbers its counts from 1, one a paint.
total=$(dumps)
for ((n = before + 1; n <= total; n++)); do
    if grep -q 'onListTick' "$out/callgrind.out.$n"; then
        sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/callgrind.out.$n"
    fi
done >"$out/ticks"
awk '{ printf "tick %2d: %10d instructions\n", NR, $1 }' "$out/ticks"
sort -n "$out/ticks" | awk -v first="$(head -n1 "$out/ticks")" '{ v[NR] = $1 } END {
    if (NR) printf "ticks: first %d, min %d, median %d, max %d instructions\n", first, v[1], v[int((NR + 1) / 2)], v[NR] }'
