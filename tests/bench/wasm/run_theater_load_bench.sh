#!/bin/sh
# Loads the generated temperate theater (tile sets and every TMP file),
# natively (g++) and as WebAssembly under Node (em++), both linked against
# the engine libraries of the native and wasm builds, and prints each figure
# and the ratio. Build both presets first (scripts/build.sh).
#   tests/bench/wasm/run_theater_load_bench.sh [OUT_DIR]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-"$root/build/bench-wasm"}
mkdir -p "$out"
src="$root/tests/bench/wasm/theater_load_bench.cpp"
flags="-std=c++20 -O2 -ffp-contract=off -fno-fast-math -I$root/frontend -I$root/tools"
libs() { echo "$1/libkestrum_gamegen_writers.a $1/libkestrum_sim.a $1/libkestrum_data.a $1/libkestrum_base.a"; }
for dir in "$root/build/native" "$root/build/wasm"; do
  [ -f "$dir/libkestrum_data.a" ] || { echo "missing $dir/libkestrum_data.a: run scripts/build.sh first" >&2; exit 1; }
done
# shellcheck disable=SC2086,SC2046
g++ $flags "$src" $(libs "$root/build/native") -o "$out/theater_load_bench"
# shellcheck disable=SC2086,SC2046
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} em++ $flags -fwasm-exceptions -sENVIRONMENT=node \
  -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 "$src" $(libs "$root/build/wasm") -o "$out/theater_load_bench.cjs"
native=$("$out/theater_load_bench")
wasm=$(node "$out/theater_load_bench.cjs")
echo "native: $native"
echo "wasm:   $wasm"
awk -v n="$native" -v w="$wasm" 'BEGIN { split(n, a, " "); split(w, b, " "); printf "wasm / native time: %.2fx\n", b[1] / a[1] }'
