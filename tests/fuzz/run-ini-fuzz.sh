#!/bin/sh
# Fuzzes the INI reader for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer. Not part of every CI run. Inputs grow up to
# 64 KiB: rules and art files run to tens of kilobytes, and long sections,
# include chains and index lists only show up in inputs of that size.
#   tests/fuzz/run-ini-fuzz.sh [SECONDS]   (default 60)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
fuzz_prepare ini ini "$@"
fuzz_compile_engine ini

cd "$out"
exec ./ini_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict="$here/ini.dict" corpus
