#!/bin/sh
# Fuzzes the INI reader for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer. Not part of every CI run. Inputs may grow to
# 64 KiB, since rules and art files run to tens of kilobytes; libFuzzer
# starts its length limit at the largest seed (rules_sized.ini, 6 KB) and
# raises it while coverage stalls.
#   tests/fuzz/run-ini-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
fuzz_prepare ini ini "$@"
fuzz_compile_engine ini

cd "$out"
exec ./ini_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict="$here/ini.dict" corpus
