#!/bin/sh
# Fuzzes the replay file reader for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer. Not part of every CI run. Inputs may grow to
# 64 KiB: a replay of a few thousand action records, or a state string past
# the 16-bit length of the older versions.
#   tests/fuzz/run-replay-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
fuzz_prepare replay replay "$@"
fuzz_compile_engine replay

cd "$out"
exec ./replay_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 corpus
