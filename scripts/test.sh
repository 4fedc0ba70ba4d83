#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to every test: installs what is
# missing, builds everything, runs each suite and ends with one line
# "N passed, N failed, N skipped" summing them all.
#
#   scripts/test.sh                     every suite
#   scripts/test.sh engine host         only the named suites
#   scripts/test.sh --filter TEXT e2e   only the tests whose name contains TEXT
# Suites: checks (the source checks over the tree, and their own tests),
# engine (native), engine-wasm (the same tests under Node), host,
# frontend (TypeScript unit tests), e2e (the real host under Xvfb, the page
# in headless Chromium, and the command-line tools).
# Set KESTRUM_SKIP_BUILD=1 to run against an existing build. Every suite's
# full output is kept in build/test-logs/SUITE.log (KESTRUM_TEST_LOG_DIR
# names another folder).
set -uo pipefail
cd "$(dirname "$0")/.."

test_filter=""
suites=()
while [ "$#" -gt 0 ]; do
  case "$1" in
    --filter)
      [ "$#" -ge 2 ] && [ -n "$2" ] || { echo "test.sh: --filter needs a text"; exit 2; }
      test_filter="$2"; shift 2 ;;
    --filter=*) test_filter="${1#--filter=}"; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) suites+=("$1"); shift ;;
  esac
done
[ "${#suites[@]}" -gt 0 ] || suites=(checks engine engine-wasm host frontend e2e)

source scripts/lib/test_counts.sh

if [ "${KESTRUM_SKIP_BUILD:-0}" != "1" ]; then
  scripts/setup.sh || exit 1
  if ! scripts/build.sh; then echo "build failed"; echo "0 passed, 1 failed, 0 skipped"; exit 1; fi
fi

logdir="${KESTRUM_TEST_LOG_DIR:-build/test-logs}"
mkdir -p "$logdir"

# The filter in each runner's own terms: GoogleTest matches full names
# ("Suite.Test") with wildcards, node:test takes a regular expression.
gtest_filter_args=()
node_filter_args=()
if [ -n "$test_filter" ]; then
  gtest_filter_args=("--gtest_filter=*${test_filter}*")
  node_filter_args=("--test-name-pattern=$(printf '%s' "$test_filter" | sed 's/[][\.*^$(){}?+|/]/\\&/g')")
fi

# run_gtest NAME BINARY COMMAND...: BINARY must exist (the build made it).
run_gtest() {
  local name="$1" binary="$2"; shift 2
  local log="$logdir/$name.log"
  if [ ! -e "$binary" ]; then
    echo "== $name: missing $binary"; total_fail=$((total_fail + 1)); return
  fi
  echo "== $name"
  run_logged "$log" "$@" "${gtest_filter_args[@]}"
  local status=$?
  grep -E '^\[  (FAILED|PASSED|SKIPPED) +\]|^\[==========\]|Failure|error' "$log" | head -60 || true
  # shellcheck disable=SC2046
  add_suite "$name" "$status" $(gtest_counts "$log") "$log"
}

run_node() {
  local name="$1"; shift
  local log="$logdir/$name.log"
  echo "== $name"
  "$@" > "$log" 2>&1
  local status=$?
  grep -E '^(ℹ|#) (tests|pass|fail|skipped)|^not ok|✖' "$log" | head -40 || true
  # shellcheck disable=SC2046
  add_suite "$name" "$status" $(node_counts "$log") "$log"
}

# The source checks over the tree count as one test: every finding is printed.
# Under a filter they run only when the filter is part of their name.
run_source_checks() {
  local checker=build/native/bin/kestrum-check-sources log="$logdir/source-checks.log"
  case "source checks" in *"$test_filter"*) ;; *) return ;; esac
  echo "== source checks"
  if [ ! -e "$checker" ]; then
    echo "== source checks: missing $checker"; total_fail=$((total_fail + 1)); return
  fi
  "$checker" . > "$log" 2>&1
  local status=$?
  head -40 "$log"
  if [ "$status" -eq 0 ]; then add_suite "source checks" 0 1 0 0 "$log"; else add_suite "source checks" "$status" 0 1 0 "$log"; fi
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
        head -30 "$logdir/typecheck.log"; total_fail=$((total_fail + 1))
        echo "== typecheck: failed; log: $logdir/typecheck.log"
      fi
      run_node frontend node scripts/run-ts-tests.mjs ${test_filter:+--filter "$test_filter"} ;;
    e2e)
      shopt -s nullglob
      files=(tests/e2e/*.test.mjs tests/tools/*.test.mjs)
      shopt -u nullglob
      run_node e2e node --test --test-reporter=spec --test-concurrency="${KESTRUM_E2E_JOBS:-4}" \
        "${node_filter_args[@]}" "${files[@]}"
      ;;
    *) echo "unknown suite: $suite (checks, engine, engine-wasm, host, frontend, e2e)"; total_fail=$((total_fail + 1)) ;;
  esac
done

summary_line
[ "$total_fail" -eq 0 ]
