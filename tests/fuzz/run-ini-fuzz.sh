#!/bin/sh
# Fuzzes the INI reader for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer. Not part of every CI run.
#   tests/fuzz/run-ini-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz-ini"
mkdir -p "$out/corpus"
cp -n "$here"/corpus/ini/* "$out/corpus/" 2>/dev/null || true

clang++-14 -std=c++20 -g -O1 -ffp-contract=off \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/frontend" -DKESTRUM_VERSION='"fuzz"' -DKESTRUM_PRODUCT_NAME='"Kestrum"' \
  "$here/ini_fuzz.cpp" $(find "$root/frontend/data" -name '*.cpp' | sort) \
  -o "$out/ini_fuzz"

cd "$out"
exec ./ini_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$here/ini.dict" corpus
