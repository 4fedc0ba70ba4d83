# Counting the results of one suite run, for scripts/test.sh (sourced; bash).
# Kept apart so that the counting can be tried on canned logs.
#
#   gtest_counts LOG      prints "PASSED FAILED SKIPPED" of a GoogleTest run
#   node_counts LOG       the same for a node:test run (spec or TAP reporter)
#   add_suite NAME STATUS PASSED FAILED SKIPPED LOG
#                         prints the suite's line and adds to the totals
#   summary_line          "N passed, N failed, N skipped"
#   run_logged LOG CMD... runs CMD with its output in LOG; its status is CMD's
#
# A suite fails when its runner failed with nothing counted (a crash, a
# missing module), and when it ran no test at all (a runner that found no
# test files must not read as a pass). Under a filter a suite may match
# nothing, but the whole run fails when no suite matched anything.

total_pass=0
total_fail=0
total_skip=0
# The filter the suites ran with, if any (named in the no-test message).
test_filter="${test_filter:-}"

# last_number PATTERN LOG: the number at the end of the last line matching PATTERN.
last_number() {
  grep -Eo "$1" "$2" | grep -Eo '[0-9]+$' | tail -1
}

gtest_counts() {
  local log="$1" pass fail skip
  pass="$(last_number '^\[  PASSED  \] [0-9]+' "$log")"
  # Each failed test has a line of its own ("[  FAILED  ] Suite.Name (3 ms)");
  # the "N tests, listed below" summary is missing under --gtest_brief, so
  # count the distinct names.
  fail="$(grep -Eo '^\[  FAILED  \] [A-Za-z_][^ ]*' "$log" | sort -u | wc -l)"
  skip="$(grep -Eo '^\[  SKIPPED \] [0-9]+ tests?' "$log" | grep -Eo '[0-9]+' | tail -1)"
  echo "${pass:-0} ${fail:-0} ${skip:-0}"
}

node_counts() {
  local log="$1" pass fail cancelled skip todo unselected
  pass="$(last_number '^(ℹ|#) pass [0-9]+' "$log")"
  fail="$(last_number '^(ℹ|#) fail [0-9]+' "$log")"
  cancelled="$(last_number '^(ℹ|#) cancelled [0-9]+' "$log")"
  skip="$(last_number '^(ℹ|#) skipped [0-9]+' "$log")"
  todo="$(last_number '^(ℹ|#) todo [0-9]+' "$log")"
  # Tests left out by a name filter are reported as skipped; they were not
  # asked for, so they are not counted as skipped either.
  unselected="$(grep -c '# \(SKIP \)\?test name does not match pattern' "$log")"
  skip=$(( ${skip:-0} + ${todo:-0} - ${unselected:-0} ))
  [ "$skip" -ge 0 ] || skip=0
  echo "${pass:-0} $(( ${fail:-0} + ${cancelled:-0} )) $skip"
}

run_logged() {
  local log="$1"; shift
  "$@" > "$log" 2>&1
}

add_suite() {
  local name="$1" status="$2" pass="${3:-0}" fail="${4:-0}" skip="${5:-0}" log="$6" note=""
  if [ "$status" -ne 0 ] && [ "$fail" -eq 0 ]; then
    fail=1
    note=" (the runner failed with status $status)"
  elif [ "$pass" -eq 0 ] && [ "$fail" -eq 0 ]; then
    if [ -n "$test_filter" ]; then
      note=" (no test matches the filter \"$test_filter\")"
    else
      fail=1
      note=" (no test ran)"
    fi
  fi
  total_pass=$((total_pass + pass))
  total_fail=$((total_fail + fail))
  total_skip=$((total_skip + skip))
  local line="== $name: $pass passed, $fail failed, $skip skipped$note"
  [ "$fail" -eq 0 ] || line="$line; log: $log"
  echo "$line"
}

summary_line() {
  if [ -n "$test_filter" ] && [ "$total_pass" -eq 0 ] && [ "$total_fail" -eq 0 ]; then
    echo "== no test in the suites run matches the filter \"$test_filter\""
    total_fail=1
  fi
  echo "$total_pass passed, $total_fail failed, $total_skip skipped"
}
