#!/bin/sh
# Fuzzes mod archive extraction for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer. Not part of every CI run. Inputs grow up to
# 128 KiB: room for a central directory and a few small compressed mod files.
#   tests/fuzz/run-mod-zip-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
fuzz_prepare mod-zip mod_zip "$@"
fuzz_compile -DKESTRUM_APP_ID='"dev.kestrum.Kestrum"' -I"$root" \
  "$here/mod_zip_fuzz.cpp" "$root/host/mod_import.cpp" "$root/host/mod_zip.cpp" \
  "$root/host/app_paths.cpp" "$root/host/log.cpp" \
  $(pkg-config --cflags --libs libzip) -o "$out/mod_zip_fuzz"

cd "$out"
exec ./mod_zip_fuzz -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=131072 corpus
