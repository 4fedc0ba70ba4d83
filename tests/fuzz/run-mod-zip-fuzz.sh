#!/bin/sh
# Fuzzes mod archive extraction for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer. Not part of every CI run.
#   tests/fuzz/run-mod-zip-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz-mod-zip"
mkdir -p "$out/corpus"
cp -n "$here"/corpus/mod_zip/* "$out/corpus/" 2>/dev/null || true

clang++-14 -std=c++20 -g -O1 \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DKESTRUM_APP_ID='"dev.kestrum.Kestrum"' -I"$root" \
  "$here/mod_zip_fuzz.cpp" "$root/host/mod_import.cpp" "$root/host/mod_zip.cpp" \
  "$root/host/app_paths.cpp" "$root/host/log.cpp" \
  $(pkg-config --cflags --libs libzip) -o "$out/mod_zip_fuzz"

cd "$out"
exec ./mod_zip_fuzz -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 corpus
