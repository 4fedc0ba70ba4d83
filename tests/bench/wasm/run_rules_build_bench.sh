#!/bin/sh
# Building Rules from a rules file of the game's size, natively and in
# WebAssembly under Node: the same program (rules_build_bench.cpp) built in
# build/native and build/wasm, run one after the other. Prints each build's
# line and the WebAssembly/native ratios of time and of memory held.
#
#   tests/bench/wasm/run_rules_build_bench.sh [NATIVE_BUILD_DIR] [WASM_BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
native=${1:-"$root/build/native"}
wasm=${2:-"$root/build/wasm"}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${KESTRUM_JOBS:-4}
cmake --build "$native" --target kestrum_rules_build_bench -j"$jobs" >/dev/null
cmake --build "$wasm" --target kestrum_rules_build_bench -j"$jobs" >/dev/null
n=$("$native/kestrum_rules_build_bench")
w=$(node "$wasm/kestrum_rules_build_bench.cjs")
echo "native:      $n"
echo "webassembly: $w"
# Fields: types T keys K build-ms B parse-ms P held-bytes H ini-held-bytes I (native $1-$12, WebAssembly $13-$24)
echo "$n $w" | awk '{
  printf "build time, WebAssembly / native:   %.2f (native %.1f ms for %d types, %d keys)\n", $18 / $6, $6, $2, $4
  printf "parse time, WebAssembly / native:   %.2f\n", $20 / $8
  printf "build time / parse time:            native %.2f, WebAssembly %.2f\n", $6 / $8, $18 / $20
  printf "memory held, WebAssembly / native:  %.2f (native %.1f MiB, WebAssembly %.1f MiB)\n", $22 / $10, $10 / 1048576, $22 / 1048576
  printf "memory held / parsed INI alone:     native %.2f, WebAssembly %.2f\n", $10 / $12, $22 / $24
}'
