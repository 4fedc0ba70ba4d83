#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to every test: installs what is
# missing, builds everything, runs each suite and ends with one line
# "N passed, N failed" summing them all.
#
#   scripts/test.sh                 every suite
#   scripts/test.sh engine host     only the named suites
# Suites: checks (the source checks over the tree, and their own tests),
# engine (native), engine-wasm (the same tests under Node), host,
# frontend (TypeScript unit tests), e2e (the real host under Xvfb, and the
# page in headless Chromium).
# Set KESTRUM_SKIP_BUILD=1 to run against an existing build.
set -uo pipefail
cd "$(dirname "$0")/.."

if [ "${KESTRUM_SKIP_BUILD:-0}" != "1" ]; then
  scripts/setup.sh || exit 1
  scripts/build.sh || { echo "build failed"; echo "0 passed, 1 failed"; exit 1; }
fi

suites=("$@")
[ "${#suites[@]}" -gt 0 ] || suites=(checks engine engine-wasm host frontend e2e)

total_pass=0
total_fail=0
logdir=build/test-logs
mkdir -p "$logdir"

# add_counts NAME STATUS PASSED FAILED: adds one suite's counts to the totals.
# A crash or a runner failure with nothing counted still fails the suite.
add_counts() {
  local name="$1" status="$2" pass="${3:-0}" fail="${4:-0}"
  if [ "$status" -ne 0 ] && [ "$fail" -eq 0 ]; then fail=1; fi
  total_pass=$((total_pass + pass))
  total_fail=$((total_fail + fail))
  echo "== $name: $pass passed, $fail failed"
}

# The counts of one GoogleTest run (its output in $1, exit status $2).
count_gtest() {
  add_counts "$3" "$2" \
    "$(grep -Eo '^\[  PASSED  \] [0-9]+' "$1" | grep -Eo '[0-9]+$' | tail -1)" \
    "$(grep -Eo '^\[  FAILED  \] [0-9]+ tests?, listed below' "$1" | grep -Eo '[0-9]+' | head -1)"
}

# The counts of one node:test run.
count_node() {
  add_counts "$3" "$2" \
    "$(grep -Eo '^(ℹ|#) pass [0-9]+' "$1" | grep -Eo '[0-9]+$' | tail -1)" \
    "$(grep -Eo '^(ℹ|#) fail [0-9]+' "$1" | grep -Eo '[0-9]+$' | tail -1)"
}

# run_gtest NAME BINARY COMMAND...: BINARY must exist (the build made it).
run_gtest() {
  local name="$1" binary="$2"; shift 2
  local log="$logdir/$name.log"
  if [ ! -e "$binary" ]; then
    echo "== $name: missing $binary"; total_fail=$((total_fail + 1)); return
  fi
  echo "== $name"
  "$@" 2>&1 | tee "$log" | grep -E '^\[  (FAILED|PASSED)  \]|^\[==========\]|Failure|error' || true
  count_gtest "$log" "${PIPESTATUS[0]}" "$name"
}

run_node() {
  local name="$1"; shift
  local log="$logdir/$name.log"
  echo "== $name"
  "$@" > "$log" 2>&1
  local status=$?
  grep -E '^(ℹ|#) (tests|pass|fail)|^not ok|✖' "$log" | head -40 || true
  count_node "$log" "$status" "$name"
}

# The source checks over the tree count as one test: every finding is printed.
run_source_checks() {
  local checker=build/native/bin/kestrum-check-sources
  echo "== source checks"
  if [ ! -e "$checker" ]; then
    echo "== source checks: missing $checker"; total_fail=$((total_fail + 1)); return
  fi
  if "$checker" . > "$logdir/source-checks.log" 2>&1; then
    tail -1 "$logdir/source-checks.log"; total_pass=$((total_pass + 1)); echo "== source checks: passed"
  else
    head -40 "$logdir/source-checks.log"; total_fail=$((total_fail + 1)); echo "== source checks: failed"
  fi
}

for suite in "${suites[@]}"; do
  case "$suite" in
    checks)
      run_source_checks
      run_gtest checks build/native/kestrum_check_tests build/native/kestrum_check_tests --gtest_brief=1 ;;
    engine) run_gtest engine build/native/kestrum_engine_tests build/native/kestrum_engine_tests --gtest_brief=1 ;;
    engine-wasm)
      run_gtest engine-wasm build/wasm/kestrum_engine_tests.cjs node build/wasm/kestrum_engine_tests.cjs --gtest_brief=1 ;;
    host) run_gtest host build/native/kestrum_host_tests build/native/kestrum_host_tests --gtest_brief=1 ;;
    frontend)
      # The strict type check counts as one test of its own.
      echo "== typecheck"
      if npx --no-install tsc --noEmit -p tsconfig.json > "$logdir/typecheck.log" 2>&1; then
        total_pass=$((total_pass + 1)); echo "== typecheck: passed"
      else
        head -30 "$logdir/typecheck.log"; total_fail=$((total_fail + 1)); echo "== typecheck: failed"
      fi
      run_node frontend node scripts/run-ts-tests.mjs ;;
    e2e)
      shopt -s nullglob
      files=(tests/e2e/*.test.mjs tests/tools/*.test.mjs)
      shopt -u nullglob
      if [ "${#files[@]}" -gt 0 ]; then
        run_node e2e node --test --test-reporter=spec --test-concurrency="${KESTRUM_E2E_JOBS:-4}" "${files[@]}"
      fi
      ;;
    *) echo "unknown suite: $suite"; total_fail=$((total_fail + 1)) ;;
  esac
done

echo "$total_pass passed, $total_fail failed"
[ "$total_fail" -eq 0 ]
