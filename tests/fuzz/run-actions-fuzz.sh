#!/bin/sh
# Fuzzes every action payload reader and the action batch readers for a
# bounded time under AddressSanitizer and UndefinedBehaviorSanitizer. Not part
# of every CI run. A payload is at most 12 bytes except for the debug texts
# and unit selections, and a batch at most 64 KiB; inputs may grow to 4 KiB,
# which holds a full selection and batches of many actions.
#   tests/fuzz/run-actions-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
fuzz_prepare actions actions "$@"
fuzz_compile_engine actions

cd "$out"
exec ./actions_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 corpus
