#!/bin/sh
# A normal run that draws the metronome's lists, upright and turned, prints nothing: each finds
# every picture it draws (the subdivision list once asked for a background picture the bundle
# does not have, and said so on the terminal).
# usage: lists-quiet.sh PROGRAM SCRIPT DEVICE
set -u
prog=$1
script=$2
device=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# A home as a first run leaves it (every setting written), the metronome remembered.
printf 'wait 1\nterminate\n' >"$home/first.script"
"$prog" --headless --device "$device" --home "$home" --script "$home/first.script" >"$home/out" 2>"$home/err" ||
  fail "the first run: status $?: $(cat "$home/err")"
settings=$home/Documents/settings_1.3.0.dat
awk '/<key>kGeneralLastUsedTool<\/key>/ { print; getline; sub(/[0-9]+/, "8") } { print }' "$settings" >"$home/settings" &&
  mv "$home/settings" "$settings" || fail "the settings could not be changed"
grep -A1 kGeneralLastUsedTool "$settings" | grep -q "<integer>8</integer>" || fail "the metronome is not remembered"
cd "$home" || exit 1
"$prog" --headless --device "$device" --home "$home" --script "$script" >"$home/out" 2>"$home/err"
status=$?
[ "$status" -eq 0 ] || fail "status $status: $(cat "$home/err")"
[ ! -s "$home/err" ] || fail "the run printed: $(cat "$home/err")"
for shot in subdivisions subdivisions-turned meters-turned; do
  [ -s "$home/$shot.png" ] || fail "no $shot.png"
done
echo ok
