#!/bin/sh
# Fuzzes the map parser (INI, base64, LZO and LCW blocks, triggers) for a
# bounded time under AddressSanitizer and UndefinedBehaviorSanitizer. Not
# part of every CI run.
#   tests/fuzz/run-map-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
fuzz_prepare map map "$@"
fuzz_compile_engine map

cd "$out"
exec ./map_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=131072 \
  -dict="$here/map.dict" corpus
