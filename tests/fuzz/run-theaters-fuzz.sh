#!/bin/sh
# Fuzzes the TMP reader and the theater INI reader for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer. Not part of every CI run.
# The seed corpus holds tiles and the theater INI written by the game
# generator (tests/fuzz/corpus/theaters).
#   tests/fuzz/run-theaters-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
fuzz_prepare theaters theaters "$@"
fuzz_compile_engine theaters

cd "$out"
exec ./theaters_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 corpus
