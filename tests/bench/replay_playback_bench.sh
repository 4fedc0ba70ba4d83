#!/bin/sh
# Replay playback without drawing: a 30-minute match on the generated duel
# (27,000 ticks, one player giving an order every 2 seconds) is recorded with
# kestrum-match --record, then played back with --replay (every checkpoint
# checked) natively and over the WebAssembly engine under Node. Prints ticks
# per second of each build, the multiple of real time at normal speed
# (15 ticks a second) and the WebAssembly/native time ratio.
#
#   tests/bench/replay_playback_bench.sh [NATIVE_BUILD_DIR] [WASM_BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
native=${1:-"$root/build/native"}
wasm=${2:-"$root/build/wasm"}
ticks=27000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native/bin/kestrum-gamegen" "$work/game" >/dev/null
# An order every 30 ticks, each after a selection: the starting tanks move
# between two cells.
awk -v ticks="$ticks" 'BEGIN {
  for (t = 30; t < ticks; t += 30) {
    printf "%d 0 SelectUnits 070000000800000009000000\n", t - 1
    printf "%d 0 OrderUnits 0002%02x001e00\n", t, (t / 30) % 2 ? 44 : 48
  }
}' >"$work/actions.txt"
"$native/bin/kestrum-match" "$work/game" kduel.map --ticks "$ticks" --timestamp 1700000000000 \
  --actions "$work/actions.txt" --record "$work/match.ra2replay" --hash-every "$ticks" >/dev/null 2>&1
seconds() { # command... -> wall seconds
  start=$(date +%s.%N)
  "$@" >"$work/out" 2>/dev/null
  end=$(date +%s.%N)
  tail -1 "$work/out" | grep -q "replay verified through tick $ticks" || { echo "playback failed: $*" >&2; exit 1; }
  echo "$end - $start" | bc -l
}
n=$(seconds "$native/bin/kestrum-match" "$work/game" --replay "$work/match.ra2replay" --hash-every "$ticks")
w=$(seconds node "$wasm/kestrum-match.mjs" "$work/game" --replay "$work/match.ra2replay" --hash-every "$ticks")
awk -v n="$n" -v w="$w" -v t="$ticks" -v size="$(wc -c <"$work/match.ra2replay")" 'BEGIN {
  printf "replay file: %d bytes for %d ticks\n", size, t
  printf "native: %.2f s, %.0f ticks/s, %.0fx real time\n", n, t / n, t / n / 15
  printf "webassembly: %.2f s, %.0f ticks/s, %.0fx real time\n", w, t / w, t / w / 15
  printf "WebAssembly/native time: %.2f\n", w / n
}'
