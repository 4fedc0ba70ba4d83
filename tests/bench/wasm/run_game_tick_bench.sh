#!/bin/sh
# The game tick, natively and in WebAssembly under Node: the same program
# (game_tick_bench.cpp) built in build/native and build/wasm, run one after the
# other. Prints each build's lines, ticks per second, the WebAssembly/native
# ratio of the tick and the share of a hashed tick (the tick plus one world
# hash, as a turn that records or compares hashes runs it) the hash takes.
#
#   tests/bench/wasm/run_game_tick_bench.sh [NATIVE_BUILD_DIR] [WASM_BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
native=${1:-"$root/build/native"}
wasm=${2:-"$root/build/wasm"}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${KESTRUM_JOBS:-4}
cmake --build "$native" --target kestrum_game_tick_bench -j"$jobs" >/dev/null
cmake --build "$wasm" --target kestrum_game_tick_bench -j"$jobs" >/dev/null
# Only the result lines: the mount logs to standard output under Node.
n=$("$native/kestrum_game_tick_bench" 2>/dev/null | grep '^objects ')
w=$(node "$wasm/kestrum_game_tick_bench.cjs" 2>/dev/null | grep '^objects ')
echo "native:"
echo "$n" | sed 's/^/  /'
echo "webassembly:"
echo "$w" | sed 's/^/  /'
# Line i of each: objects N tick-us T hash-us H
printf '%s\n%s\n' "$n" "$w" | awk '
  NR <= 2 { no[NR] = $2; nt[NR] = $4; nh[NR] = $6 }
  NR > 2  { i = NR - 2; wt[i] = $4; wh[i] = $6 }
  END {
    for (i = 1; i <= 2; i++) {
      printf "%d objects: native %.0f ticks/s, WebAssembly %.0f ticks/s, WebAssembly/native tick time %.2f\n",
        no[i], 1e6 / nt[i], 1e6 / wt[i], wt[i] / nt[i]
      printf "%d objects: getHash share of a tick: native %.1f%%, WebAssembly %.1f%%\n",
        no[i], 100 * nh[i] / (nt[i] + nh[i]), 100 * wh[i] / (wt[i] + wh[i])
    }
  }'
