#!/bin/sh
# Builds the map model of a generated 200 x 200 map (cells, the whole map and
# the passability graphs), natively (g++) and as WebAssembly under Node (em++),
# both linked against the engine libraries of the native and wasm builds, and
# prints each figure and the ratios. Build both presets first (scripts/build.sh).
#   tests/bench/wasm/run_map_model_bench.sh [OUT_DIR]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-"$root/build/bench-wasm"}
mkdir -p "$out"
src="$root/tests/bench/wasm/map_model_bench.cpp"
flags="-std=c++20 -O2 -ffp-contract=off -fno-fast-math -I$root/frontend -I$root/tools"
libs() { echo "$1/libkestrum_gamegen_writers.a $1/libkestrum_sim.a $1/libkestrum_data.a $1/libkestrum_base.a"; }
for dir in "$root/build/native" "$root/build/wasm"; do
  [ -f "$dir/libkestrum_data.a" ] || { echo "missing $dir/libkestrum_data.a: run scripts/build.sh first" >&2; exit 1; }
done
# shellcheck disable=SC2086,SC2046
g++ $flags "$src" $(libs "$root/build/native") $(pkg-config --libs lzo2) -o "$out/map_model_bench"
# shellcheck disable=SC2086,SC2046
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} em++ $flags -fwasm-exceptions -sENVIRONMENT=node \
  -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 "$src" $(libs "$root/build/wasm") "$root/build/wasm/libkestrum_lzo.a" -o "$out/map_model_bench.cjs"
native=$("$out/map_model_bench")
wasm=$(node "$out/map_model_bench.cjs")
echo "native:"; echo "$native"
echo "wasm:"; echo "$wasm"
printf '%s\n%s\n' "$native" "$wasm" | awk '
  { line[NR] = $0; time[NR] = $1 }
  END {
    n = NR / 2
    for (i = 1; i <= n; i++) {
      what = line[i]; sub(/^[0-9.]+ ms /, "", what); sub(/ \(.*/, "", what)
      printf "wasm / native time, %s: %.2fx\n", what, time[i + n] / time[i]
    }
  }'
