#!/bin/sh
# Builds the CRC-32 WebAssembly benchmark with em++ (the engine's flags: -O2,
# no FMA contraction) and runs it under Node.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-"$root/build/bench-wasm"}
mkdir -p "$out"
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} em++ -std=c++20 -O2 -ffp-contract=off -fno-fast-math \
  -I"$root/frontend" -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 \
  "$root/tests/bench/wasm/crc32_wasm_bench.cpp" "$root/frontend/base/hash/crc32.cpp" \
  -o "$out/crc32_wasm_bench.cjs"
node "$out/crc32_wasm_bench.cjs"
