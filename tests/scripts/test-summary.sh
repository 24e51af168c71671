#!/bin/sh
# scripts/test-summary on what `ctest -V -j` prints: a failure is shown whole with its output,
# each skip with its reason (GoogleTest's message, a script's own line, a disabled test), the
# passing tests and ctest's own chatter not at all, and the total; the log keeps every byte.
# usage: test-summary.sh SUMMARY
set -u
summary=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  echo "--- output:"
  cat "$tmp/out"
  exit 1
}
shows() {
  grep -q -x -F -- "$1" "$tmp/out" || fail "no line \"$1\""
}
hides() {
  ! grep -q -F -- "$1" "$tmp/out" || fail "shows \"$1\""
}

# Six tests run four at a time: their lines interleave, each output line carries its test's number.
printf '%s\n' \
  'UpdateCTestConfiguration  from :/b/DartConfiguration.tcl' \
  'Test project /b' \
  'Constructing a list of tests' \
  'test 1' \
  '      Start  1: Suite.Passes' \
  'test 2' \
  '      Start  2: Suite.Fails' \
  '' \
  '1: Test command: /b/suite "--gtest_filter=Suite.Passes"' \
  '2: Test command: /b/suite "--gtest_filter=Suite.Fails"' \
  '1: [  PASSED  ] 1 test.' \
  '2: /src/a.cpp:10: Failure' \
  '      Start  3: Suite.Skips' \
  '3: /src/b.cpp:5: Skipped' \
  '2: Expected equality of these values:' \
  '3: running as root, which writes into read-only folders' \
  '3: [  SKIPPED ] Suite.Skips (0 ms)' \
  ' 1/6 Test #1: Suite.Passes .....................   Passed    0.01 sec' \
  ' 2/6 Test #2: Suite.Fails ......................***Failed    0.02 sec' \
  ' 3/6 Test #3: Suite.Skips ......................***Skipped   0.01 sec' \
  '      Start  4: program_xvfb' \
  '4: skipped: no xvfb-run or Xvfb (package xvfb)' \
  ' 4/6 Test #4: program_xvfb .....................***Skipped   0.01 sec' \
  ' 5/6 Test #5: Off ..............................***Not Run (Disabled)   0.00 sec' \
  '      Start  6: Slow' \
  'dbus-daemon[12]: [session uid=0 pid=12] Failed to set fd limit' \
  '6: still waiting' >"$tmp/in"
printf '6: a byte that is no UTF-8: \377\n' >>"$tmp/in"
printf '%s\n' \
  ' 6/6 Test #6: Slow .............................***Timeout   1.00 sec' \
  '' \
  '67% tests passed, 2 tests failed out of 6' \
  '' \
  'Total Test time (real) =   2.50 sec' \
  '' \
  'The following tests did not run:' \
  '	  3 - Suite.Skips (Skipped)' \
  'The following tests FAILED:' \
  '	  2 - Suite.Fails (Failed)' \
  'Errors while running CTest' >>"$tmp/in"
"$summary" "$tmp/log" <"$tmp/in" >"$tmp/out"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status with two failures"
cmp -s "$tmp/in" "$tmp/log" || fail "the log differs from what ctest printed"
shows 'FAILED: Suite.Fails (Failed, 0.02 s)'
shows '  /src/a.cpp:10: Failure'
shows '  Expected equality of these values:'
shows 'FAILED: Slow (Timeout, 1.00 s)'
shows '  still waiting'
shows 'Skipped: Suite.Skips: running as root, which writes into read-only folders'
shows 'Skipped: program_xvfb: skipped: no xvfb-run or Xvfb (package xvfb)'
shows 'Skipped: Off: disabled'
shows "6 tests: 1 passed, 3 skipped, 2 failed in 2 s; the log: $tmp/log"
shows 'Failed: Suite.Fails Slow'
shows '6 of 6 tests run (100%)'
hides 'Suite.Passes'
hides 'Passed'
hides 'dbus-daemon'
hides 'UpdateCTestConfiguration'
hides 'The following tests'
hides 'Errors while running CTest'
# Not one line a test: a failure's block, the progress at each tenth, the skips and the total.
[ "$(wc -l <"$tmp/out")" -le 24 ] || fail "$(wc -l <"$tmp/out") lines"

# All passed: status 0, one line of total; the log is appended to.
printf '%s\n' '      Start  1: One' ' 1/1 Test #1: One ....   Passed    0.10 sec' >"$tmp/in2"
"$summary" "$tmp/log" <"$tmp/in2" >"$tmp/out"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status when all passed"
shows "1 test: 1 passed, 0 skipped, 0 failed; the log: $tmp/log"
[ "$(wc -l <"$tmp/out")" -eq 2 ] || fail "$(wc -l <"$tmp/out") lines when one test passed"
cat "$tmp/in" "$tmp/in2" | cmp -s - "$tmp/log" || fail "the log was not appended to"

# Nothing ran: what ctest said is shown, and the status is 1.
printf '%s\n' 'Test project /b' 'No tests were found!!!' | "$summary" "$tmp/log3" >"$tmp/out"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status when no test ran"
shows 'No tests were found!!!'
shows "No test ran; the log: $tmp/log3"
echo ok
