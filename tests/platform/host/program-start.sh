#!/bin/sh
# The program started as a user starts it: quiet on a normal start (routine lines only in the
# log file), and one clear line with exit status 2 when there is no display (never Qt's abort).
# usage: program-start.sh PROGRAM
set -u
prog=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

printf 'wait 2\n' >"$tmp/start.script"
QT_QPA_PLATFORM=offscreen "$prog" --headless --home "$tmp/home" --script "$tmp/start.script" >"$tmp/out" 2>"$tmp/err" ||
  fail "the headless start exited with $?: $(cat "$tmp/err")"
[ ! -s "$tmp/out" ] || fail "a normal start printed: $(cat "$tmp/out")"
[ ! -s "$tmp/err" ] || fail "a normal start printed on stderr: $(cat "$tmp/err")"
grep -q "Backup: excluded" "$tmp/home/Library/Logs/tallyrig.log" || fail "the routine lines are not in the log file"

# No display at all, then one that does not answer.
for display in "" ":7391"; do
  env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb "$prog" --home "$tmp/home" >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ "$status" -eq 2 ] || fail "DISPLAY=\"$display\": exit status $status: $(cat "$tmp/err")"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "DISPLAY=\"$display\": not one line: $(cat "$tmp/err")"
  grep -q "no display found.*--headless --script FILE.*xvfb-run scripts/run" "$tmp/err" ||
    fail "DISPLAY=\"$display\": $(cat "$tmp/err")"
done
echo "ok"
