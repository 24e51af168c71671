#!/bin/sh
# The program on a home as users and hostile archives leave it, started as a user starts it:
# - one running program per home: a second start says so in one line and ends with status 3,
#   a program on another home runs, and a lock left by a killed program is taken over;
# - the lock file removed or replaced while the program runs: a second start is still refused;
#   a home that is a file: one line, status 2;
# - a link in the log's place (to a file outside the home) and stored text with a line break:
#   the file outside gains nothing, the log is fresh and every event is one line; a link in
#   place of the logs' folder: the log stays in the home;
# - under umask 077 every file the program makes is the user's alone (settings, timer slots and
#   sessions, pending notifications, the rating prompt's list, a mailed message, a photo).
# usage: home-use.sh PROGRAM SOURCE_DIR
set -u
prog=$1
src=$2
tmp=$(mktemp -d)
pid=""
cleanup() {
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null
  exec 3>&- 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
export QT_QPA_PLATFORM=offscreen TZ=UTC
settings() {  # settings() HOME TOOL [EXTRA-KEYS]
  mkdir -p "$1/Documents"
  printf '<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>kGeneralLastUsedTool</key><integer>%s</integer>%s</dict></plist>' \
    "$2" "${3:-}" >"$1/Documents/settings_1.3.0.dat"
}

wait_for_lock() {  # until the first program ($pid) names itself in $home's lock
  local tries=0
  until [ "$(cat "$home/.tallyrig.lock" 2>/dev/null)" = "$pid" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the first program ended early: $(cat "$tmp/first.err")"
    tries=$((tries + 1))
    [ "$tries" -le 600 ] || fail "the first program took no lock in a minute"
    sleep 0.1
  done
}

# ---- One program per home ----
home="$tmp/home"
settings "$home" 8
mkfifo "$tmp/commands"
"$prog" --headless --home "$home" --script - <"$tmp/commands" >"$tmp/first.out" 2>"$tmp/first.err" &
pid=$!
exec 3>"$tmp/commands"  # the first program waits for commands while this stays open
wait_for_lock
printf 'wait 1\n' >"$tmp/wait.script"
"$prog" --headless --home "$home" --script "$tmp/wait.script" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 3 ] || fail "a second start on the home in use: exit status $status: $(cat "$tmp/err")"
[ ! -s "$tmp/out" ] || fail "a second start printed: $(cat "$tmp/out")"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "a second start said more than one line: $(cat "$tmp/err")"
grep -q "^tallyrig: the home $home is in use by another running Tallyrig (process $pid)" "$tmp/err" ||
  fail "a second start said: $(cat "$tmp/err")"
# In a window, without a display: the same line, before any display is looked for.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prog" --home "$home" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 3 ] || fail "a second window start: exit status $status: $(cat "$tmp/err")"
grep -q "is in use by another running Tallyrig (process $pid)" "$tmp/err" || fail "a second window start said: $(cat "$tmp/err")"
# Another home is unaffected.
"$prog" --headless --home "$tmp/other" --script "$tmp/wait.script" >"$tmp/out" 2>"$tmp/err" ||
  fail "a start on another home: exit status $?: $(cat "$tmp/err")"
# The first program is killed: its lock goes with it.
kill -9 "$pid"
wait "$pid" 2>/dev/null
pid=""
exec 3>&-
"$prog" --headless --home "$home" --script "$tmp/wait.script" >"$tmp/out" 2>"$tmp/err" ||
  fail "a start after the holder was killed: exit status $?: $(cat "$tmp/err")"
grep -q "which ended without letting go, is taken over" "$home/Library/Logs/tallyrig.log" ||
  fail "the taken-over lock is not in the log"
[ ! -s "$home/.tallyrig.lock" ] || fail "an orderly end left its process id in the lock: $(cat "$home/.tallyrig.lock")"

# ---- The lock file removed or replaced while the program runs: the home stays its own ----
home="$tmp/tampered"
mkfifo "$tmp/commands2"
"$prog" --headless --home "$home" --script - <"$tmp/commands2" >"$tmp/first.out" 2>"$tmp/first.err" &
pid=$!
exec 3>"$tmp/commands2"
wait_for_lock
printf 'mine\n' >"$tmp/lock-victim"
for tampering in removed fifo folder link; do
  rm -rf "$home/.tallyrig.lock"
  case $tampering in
    fifo) mkfifo "$home/.tallyrig.lock" ;;
    folder) mkdir "$home/.tallyrig.lock" ;;
    link) ln -s "$tmp/lock-victim" "$home/.tallyrig.lock" ;;
  esac
  "$prog" --headless --home "$home" --script "$tmp/wait.script" >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ "$status" -eq 3 ] || fail "a second start with the lock file $tampering: exit status $status: $(cat "$tmp/err")"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "a second start with the lock file $tampering said: $(cat "$tmp/err")"
done
printf 'terminate\n' >&3
exec 3>&-
wait "$pid" || fail "the first program on the tampered home: exit status $?: $(cat "$tmp/first.err")"
pid=""
[ "$(cat "$tmp/lock-victim")" = "mine" ] || fail "the lock wrote through a link: $(cat "$tmp/lock-victim")"

# ---- A home that is a file: one line, status 2, the file as it was ----
printf 'mine\n' >"$tmp/home-file"
"$prog" --headless --home "$tmp/home-file" --script "$tmp/wait.script" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 2 ] || fail "a start on a home that is a file: exit status $status: $(cat "$tmp/err")"
[ "$(cat "$tmp/err")" = "tallyrig: cannot use the home folder $tmp/home-file: it is a file, not a folder" ] ||
  fail "a start on a home that is a file said: $(cat "$tmp/err")"
[ "$(cat "$tmp/home-file")" = "mine" ] || fail "the file given as the home was changed"

# ---- A log through a link, a stored line break ----
home="$tmp/linked"
mkdir -p "$home/Library/Logs" "$tmp/out-of-home"
printf '# start file\n' >"$tmp/out-of-home/victim"
ln -s "$tmp/out-of-home/victim" "$home/Library/Logs/tallyrig.log"
ln -s "$tmp/out-of-home/victim" "$home/Library/Logs/analytics.log"
settings "$home" 8 '<key>kSettingMetronomeSoundFirstBeat</key><string>x
echo INJECTED #</string>'
printf 'wait 2\ntap-view img=menu_ok_button.png\nwait 30\nbackground\nforeground\nterminate\n' >"$tmp/metronome.script"
"$prog" --headless --home "$home" --script "$tmp/metronome.script" >"$tmp/out" 2>"$tmp/err" ||
  fail "the start on a home with a linked log: exit status $?: $(cat "$tmp/err")"
[ "$(cat "$tmp/out-of-home/victim")" = "# start file" ] || fail "the file outside the home was written: $(cat "$tmp/out-of-home/victim")"
[ -f "$home/Library/Logs/tallyrig.log" ] && [ ! -L "$home/Library/Logs/tallyrig.log" ] || fail "no fresh log"
[ -L "$home/Library/Logs/tallyrig.log.corrupt" ] || fail "the link is not kept aside"
grep -q '"x\\necho INJECTED #"' "$home/Library/Logs/tallyrig.log" || fail "the stored name is not one escaped line"
if grep -q '^echo INJECTED' "$home/Library/Logs/tallyrig.log" "$tmp/err"; then fail "a stored line break began a line"; fi
grep -vq '^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9] ' "$home/Library/Logs/tallyrig.log" &&
  fail "a log line that is not an event: $(grep -v '^[0-9]\{4\}-' "$home/Library/Logs/tallyrig.log" | head -1)"

# ---- The logs' folder a link out of the home: the log stays in the home ----
home="$tmp/linked-folder"
mkdir -p "$home/Library" "$tmp/logs-elsewhere"
ln -s "$tmp/logs-elsewhere" "$home/Library/Logs"
settings "$home" 8
"$prog" --headless --home "$home" --script "$tmp/metronome.script" >"$tmp/out" 2>"$tmp/err" ||
  fail "the start on a home with a linked log folder: exit status $?: $(cat "$tmp/err")"
[ -z "$(ls -A "$tmp/logs-elsewhere")" ] || fail "a log was written out of the home: $(ls -A "$tmp/logs-elsewhere")"
[ -L "$home/Library/Logs.corrupt" ] || fail "the linked log folder is not kept aside"
[ -d "$home/Library/Logs" ] && [ ! -L "$home/Library/Logs" ] || fail "no fresh log folder"
[ -f "$home/Library/Logs/tallyrig.log" ] || fail "no log in the home: $(ls -A "$home/Library/Logs")"
grep -q "The log's folder $home/Library/Logs was not a folder of its own" "$home/Library/Logs/tallyrig.log" ||
  fail "the log does not say where its folder went"

# ---- umask 077: every file the user's alone ----
home="$tmp/private"
mkdir "$tmp/run"
cd "$tmp/run" || fail "no folder to run in"
(
  umask 077
  settings "$home" 7
  "$prog" --headless --home "$home" --script "$src/tests/sources/time/Timer/timers.script" >"$tmp/out" 2>"$tmp/err" ||
    fail "the timers under umask 077: exit status $?: $(cat "$tmp/err")"
  settings "$home" 9
  "$prog" --headless --home "$home" --script "$src/tests/sources/sound/Phonoshot/phonoshot.script" >"$tmp/out" 2>"$tmp/err" ||
    fail "the photo mode under umask 077: exit status $?: $(cat "$tmp/err")"
) || exit 1
for f in Documents/timer_cell_1.dat Documents/timer_4.0.1b11_4000.sav Library/LocalNotifications.plist \
  Library/Preferences/RatingPrompt.plist Library/Logs/tallyrig.log; do
  [ -f "$home/$f" ] || fail "no $f: $(ls -R "$home")"
done
ls "$home"/Outbox/*.eml >/dev/null 2>&1 || fail "no mailed message: $(ls -R "$home")"
ls "$home"/Pictures/Tallyrig/Phonoshot-*.jpg >/dev/null 2>&1 || fail "no photo: $(ls -R "$home")"
open=$(find "$home" -type f -perm /077 -print)
[ -z "$open" ] || fail "files others may read under umask 077: $open"
echo "ok"
