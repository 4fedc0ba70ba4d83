#!/bin/sh
# Fuzzes the MIX, IDX/BAG and mounting code for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer. Not part of every CI run.
# The seed corpus is written by the game generator (tests/fuzz/corpus/mix).
#   tests/fuzz/run-mix-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
fuzz_prepare mix mix "$@"
fuzz_compile_engine mix

cd "$out"
exec ./mix_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 corpus
