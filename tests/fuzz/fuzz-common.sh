# shellcheck shell=sh
# Shared part of the run-*-fuzz.sh scripts, which set `here` to this folder
# and source it. Every target is built with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/fuzz-<target> of the checkout.
root=$(cd "$here/../.." && pwd)

# fuzz_prepare TARGET SEEDS [SECONDS]: sets out and seconds (default 60) and
# copies the seeds of corpus/SEEDS into the working corpus.
fuzz_prepare() {
  out="$root/build/fuzz-$1"
  seconds=${3:-60}
  mkdir -p "$out/corpus"
  cp -n "$here/corpus/$2"/* "$out/corpus/" 2>/dev/null || true
}

# fuzz_compile ARGS...: the sanitizer compile; ARGS are sources, flags and -o.
fuzz_compile() {
  clang++-14 -std=c++20 -g -O1 \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined "$@"
}

# fuzz_compile_engine TARGET [FLAGS...]: TARGET_fuzz.cpp with every engine
# source, built with the engine's floating-point flag and FLAGS.
fuzz_compile_engine() {
  target=$1
  shift
  fuzz_compile -ffp-contract=off "$@" \
    -I"$root/frontend" -DKESTRUM_VERSION='"fuzz"' -DKESTRUM_PRODUCT_NAME='"Kestrum"' \
    "$here/${target}_fuzz.cpp" $(find "$root/frontend/base" "$root/frontend/data" "$root/frontend/sim" -name '*.cpp' | sort) \
    -o "$out/${target}_fuzz"
}
