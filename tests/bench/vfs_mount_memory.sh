#!/usr/bin/env bash
# Peak memory of mounting a large game folder, as a ratio to its archive bytes.
# An archive's bytes are held once (entries and nested archives are windows),
# so the ratio should stay at about 1.0 plus the fixed cost of the program,
# which is measured on the small generated game and reported beside it.
#
#   tests/bench/vfs_mount_memory.sh [BUILD_DIR] [MIB]
# BUILD_DIR defaults to build/native, MIB (size of the large folder) to 1024.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/native}"
mib="${2:-1024}"
bin="$build/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/kestrum-gamegen" "$work/small" 2>/dev/null
"$bin/kestrum-gamegen" "$work/large" --large "$mib" 2>/dev/null

peak_kib() {  # peak resident set of mounting folder $1, in KiB
  /usr/bin/time -v "$bin/kestrum-data" resolve "$1" rules.ini --profile yr 2>&1 >/dev/null \
    | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

bytes=$(find "$work/large" -name '*.mix' -printf '%s\n' | awk '{ s += $1 } END { print s }')
small=$(peak_kib "$work/small")
large=$(peak_kib "$work/large")
awk -v b="$bytes" -v s="$small" -v l="$large" 'BEGIN {
  printf "archive bytes:          %d\n", b
  printf "peak, small game:       %d KiB (the fixed cost)\n", s
  printf "peak, large game:       %d KiB\n", l
  printf "peak / archive bytes:   %.3f\n", l * 1024 / b
  printf "(peak - fixed) / bytes: %.3f\n", (l - s) * 1024 / b
}'
