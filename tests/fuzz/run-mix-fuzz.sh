#!/bin/sh
# Fuzzes the MIX, IDX/BAG and mounting code for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer. Not part of every CI run.
# The seed corpus is written by the game generator (tests/fuzz/corpus/mix).
#   tests/fuzz/run-mix-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz-mix"
mkdir -p "$out/corpus"
cp -n "$here"/corpus/mix/* "$out/corpus/" 2>/dev/null || true

clang++-14 -std=c++20 -g -O1 -ffp-contract=off \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/frontend" -DKESTRUM_VERSION='"fuzz"' -DKESTRUM_PRODUCT_NAME='"Kestrum"' \
  "$here/mix_fuzz.cpp" $(find "$root/frontend/data" -name '*.cpp' | sort) \
  -o "$out/mix_fuzz"

cd "$out"
exec ./mix_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 corpus
