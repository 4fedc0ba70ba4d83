#!/bin/sh
# The map model of a generated 200 x 200 map, natively and in WebAssembly
# under Node: the same program (map_model_bench.cpp) built in build/native and
# build/wasm, run one after the other. Prints each build's line, the
# WebAssembly/native ratios and the update against the full rebuild.
#
#   tests/bench/wasm/run_map_model_bench.sh [NATIVE_BUILD_DIR] [WASM_BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
native=${1:-"$root/build/native"}
wasm=${2:-"$root/build/wasm"}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${KESTRUM_JOBS:-4}
cmake --build "$native" --target kestrum_map_model_bench -j"$jobs" >/dev/null
cmake --build "$wasm" --target kestrum_map_model_bench -j"$jobs" >/dev/null
n=$("$native/kestrum_map_model_bench" 2>/dev/null | grep '^cells ')
w=$(node "$wasm/kestrum_map_model_bench.cjs" 2>/dev/null | grep '^cells ')
echo "native:      $n"
echo "webassembly: $w"
# Fields: cells N model-ms M rebuild-ms R update-us U (native $1-$8, WebAssembly $9-$16)
echo "$n $w" | awk '{
  printf "model with graphs: native %.1f ms, WebAssembly %.1f ms, WebAssembly/native %.2f (%d cells)\n", $4, $12, $12 / $4, $2
  printf "full graph rebuild: native %.1f ms, WebAssembly %.1f ms, WebAssembly/native %.2f\n", $6, $14, $14 / $6
  printf "one building, all graphs: native %.1f us, WebAssembly %.1f us, WebAssembly/native %.2f\n", $8, $16, $16 / $8
  printf "full rebuild / one building update: native %.0f, WebAssembly %.0f\n", $6 * 1000 / $8, $14 * 1000 / $16
}'
