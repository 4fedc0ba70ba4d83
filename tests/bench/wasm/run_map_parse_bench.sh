#!/bin/sh
# Builds the map parsing benchmark natively (g++) and in WebAssembly (em++),
# both with the engine's flags and against the libraries scripts/build.sh
# made, runs both and prints the WebAssembly/native ratio of the whole parse.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-"$root/build/bench-wasm"}
mkdir -p "$out"
src="$root/tests/bench/wasm/map_parse_bench.cpp"
flags="-std=c++20 -O2 -ffp-contract=off -fno-fast-math -I$root/frontend -I$root/tools"
for lib in kestrum_gamegen_writers kestrum_data kestrum_base; do
  [ -f "$root/build/native/lib$lib.a" ] && [ -f "$root/build/wasm/lib$lib.a" ] || {
    echo "run_map_parse_bench: build/native and build/wasm need lib$lib.a (run scripts/build.sh)" >&2; exit 1; }
done
# shellcheck disable=SC2086
g++ $flags "$src" "$root/build/native/libkestrum_gamegen_writers.a" "$root/build/native/libkestrum_data.a" \
  "$root/build/native/libkestrum_base.a" $(pkg-config --libs lzo2) -o "$out/map_parse_bench"
# shellcheck disable=SC2086
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} em++ $flags -fwasm-exceptions -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 \
  -sALLOW_MEMORY_GROWTH=1 "$src" "$root/build/wasm/libkestrum_gamegen_writers.a" "$root/build/wasm/libkestrum_data.a" \
  "$root/build/wasm/libkestrum_base.a" "$root/build/wasm/libkestrum_lzo.a" -o "$out/map_parse_bench.cjs"
native=$("$out/map_parse_bench")
wasm=$(node "$out/map_parse_bench.cjs")
echo "native:       $native" | sed '2,$s/^/              /'
echo "WebAssembly:  $wasm" | sed '2,$s/^/              /'
n=$(echo "$native" | sed -n 's/^parse \([0-9.]*\) ms.*/\1/p')
w=$(echo "$wasm" | sed -n 's/^parse \([0-9.]*\) ms.*/\1/p')
awk -v n="$n" -v w="$w" 'BEGIN { printf "WebAssembly/native parse time: %.2fx\n", w / n }'
