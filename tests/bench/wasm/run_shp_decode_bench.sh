#!/bin/sh
# Decodes every frame of a generated 2,000-frame format-3 SHP, natively (g++)
# and as WebAssembly under Node (em++), both with the engine's flags, and
# prints each figure and the ratio.
#   tests/bench/wasm/run_shp_decode_bench.sh [OUT_DIR]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-"$root/build/bench-wasm"}
mkdir -p "$out"
sources="$root/tests/bench/wasm/shp_decode_bench.cpp $root/frontend/data/images/shp_file.cpp \
  $root/frontend/data/streams/virtual_file.cpp $root/frontend/data/streams/data_stream.cpp \
  $root/frontend/data/streams/binary_string.cpp $root/frontend/base/log.cpp $root/frontend/base/text/utf.cpp $root/frontend/base/js_number.cpp \
  $root/tools/gamegen/writers/image_writers.cpp"
flags="-std=c++20 -O2 -ffp-contract=off -fno-fast-math -I$root/frontend -I$root/tools"
# shellcheck disable=SC2086
g++ $flags $sources -o "$out/shp_decode_bench"
# shellcheck disable=SC2086
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} em++ $flags -fwasm-exceptions -sENVIRONMENT=node \
  -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 $sources -o "$out/shp_decode_bench.cjs"
native=$("$out/shp_decode_bench")
wasm=$(node "$out/shp_decode_bench.cjs")
echo "native: $native"
echo "wasm:   $wasm"
awk -v n="$native" -v w="$wasm" 'BEGIN { split(n, a, " "); split(w, b, " "); printf "wasm / native time: %.2fx\n", b[1] / a[1] }'
