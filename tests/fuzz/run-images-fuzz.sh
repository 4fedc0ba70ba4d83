#!/bin/sh
# Fuzzes the SHP, PCX and palette readers for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer. Not part of every CI run.
# The seed corpus holds pictures written by the game generator (tests/fuzz/corpus/images).
#   tests/fuzz/run-images-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
fuzz_prepare images images "$@"
fuzz_compile_engine images

cd "$out"
exec ./images_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 corpus
