#!/usr/bin/env bash
# Builds everything: the engine module (WebAssembly), the front end bundle,
# then the native host with the front end embedded, the tools and the tests.
#   build/wasm/            engine module and its tests for Node
#   build/frontend-dist/   the front end exactly as it is embedded
#   build/native/bin/      kestrum (the program) and kestrum-e2e (test harness)
#   build/native/bin/      also the tools: kestrum-data, kestrum-gamegen
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs   # Debian's emcc needs it
jobs="${KESTRUM_JOBS:-$(nproc)}"

cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$jobs"
node scripts/bundle.mjs
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
