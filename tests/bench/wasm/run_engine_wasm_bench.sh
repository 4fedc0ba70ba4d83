#!/bin/sh
# Runs tests/bench/wasm/engine_wasm_bench.cpp from the wasm build (libc++
# string members inline, the engine's setting) and from a second build with
# the setting off (build/wasm-extern, configured here on first use), side by
# side under Node.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${KESTRUM_JOBS:-4}
base="$root/build/wasm-extern"
if [ ! -f "$base/build.ninja" ]; then
  cmake -S "$root" -B "$base" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DKESTRUM_WASM_INLINE_LIBCXX=OFF >/dev/null
fi
cmake --build "$root/build/wasm" --target kestrum_engine_wasm_bench -j "$jobs" >/dev/null
cmake --build "$base" --target kestrum_engine_wasm_bench -j "$jobs" >/dev/null
echo "== libc++ string members out of line (extern templates, the library default)"
node "$base/kestrum_engine_wasm_bench.cjs"
echo "== libc++ string members inline (-D_LIBCPP_DISABLE_EXTERN_TEMPLATE, the engine's setting)"
node "$root/build/wasm/kestrum_engine_wasm_bench.cjs"
ls -l "$base/kestrum_engine.wasm" "$root/build/wasm/kestrum_engine.wasm" 2>/dev/null | awk '{print $5, $9}' || true
