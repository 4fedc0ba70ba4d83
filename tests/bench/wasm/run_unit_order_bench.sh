#!/bin/sh
# The unit order tick of 2,000 units, natively and in WebAssembly under Node:
# the same program (unit_order_bench.cpp) built in build/native and
# build/wasm, run one after the other. Prints each build's lines and the
# WebAssembly/native ratio of each workload.
#
#   tests/bench/wasm/run_unit_order_bench.sh [NATIVE_BUILD_DIR] [WASM_BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
native=${1:-"$root/build/native"}
wasm=${2:-"$root/build/wasm"}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${KESTRUM_JOBS:-4}
cmake --build "$native" --target kestrum_unit_order_bench -j"$jobs" >/dev/null
cmake --build "$wasm" --target kestrum_unit_order_bench -j"$jobs" >/dev/null
n=$("$native/kestrum_unit_order_bench")
w=$(node "$wasm/kestrum_unit_order_bench.cjs")
echo "native:"
echo "$n" | sed 's/^/  /'
echo "webassembly:"
echo "$w" | sed 's/^/  /'
# Line i of each: workload NAME tick-us T allocations-per-tick A
printf '%s\n%s\n' "$n" "$w" | awk '
  NR <= 2 { name[NR] = $2; nt[NR] = $4 }
  NR > 2  { i = NR - 2; wt[i] = $4 }
  END {
    for (i = 1; i <= 2; i++)
      printf "%s: native %.1f us per tick, WebAssembly %.1f us per tick, WebAssembly/native %.2f\n",
        name[i], nt[i], wt[i], wt[i] / nt[i]
  }'
