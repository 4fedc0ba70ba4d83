#!/bin/sh
# Fuzzes the MIX and IDX/BAG readers for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer. Not part of every CI run.
# The seed corpus is written by the game generator (tests/fuzz/corpus/mix).
#   tests/fuzz/run-mix-fuzz.sh [SECONDS] [mount|reader]   (default 60, mount)
# "mount" also mounts one input in four as a whole game folder through the
# start-up order, which is slow under the sanitizers; "reader" fuzzes the
# archive readers alone, many times faster, in build/fuzz-mix-reader.
# Inputs grow up to 64 KiB: an index of a few thousand entries or a body
# with nested archives.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz-common.sh"
mode=${2:-mount}
case "$mode" in
  mount) fuzz_prepare mix mix "${1:-60}"; fuzz_compile_engine mix ;;
  reader) fuzz_prepare mix-reader mix "${1:-60}"; fuzz_compile_engine mix -DKESTRUM_FUZZ_MIX_MOUNT=0 ;;
  *) echo "usage: $0 [SECONDS] [mount|reader]" >&2; exit 2 ;;
esac

cd "$out"
exec ./mix_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 corpus
