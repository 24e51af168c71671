#!/bin/sh
# A start that is refused ends in one line naming the reason of the step that failed, with status
# 2, and makes nothing on disk: no home folder, no lock file, no folder in the home; what is there
# keeps its mode.
# - a home under a read-only folder: "Permission denied"; a home where the kernel makes no
#   folder (/sys): the reason mkdir gives there; an existing home this user may not write in
#   (read-only, another user's): "Permission denied"; one where a folder the program saves in is
#   read-only: that folder, and why; one where a folder the start makes cannot be made (a file or a
#   link to nothing in its place): that folder, and why;
# - a window without a display, a headless start whose script is missing or is a folder (or a
#   device): the home, given or the default one, is not made.
# Permissions apply to the program as a user's program: run as root, it runs without the
# capabilities that pass over them (tests/support/as-unprivileged.sh).
# usage: start-refused.sh PROGRAM
set -u
prog=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
as_self() {
  "$@"
}
as_user() {
  sh "$(dirname "$0")/../../support/as-unprivileged.sh" "$@"
}
# Permissions apply to the program as it is run here, or the test cannot be made.
mkdir -m 555 "$tmp/probe"
as_user mkdir "$tmp/probe/x" >"$tmp/said" 2>&1
case $? in
  0)
    echo "skipped: the program would write into read-only folders here"
    exit 77
    ;;
  77)
    cat "$tmp/said"
    exit 77
    ;;
esac
user=$tmp/user
mkdir "$user"
# A runtime folder of the user's own (Qt's socket folder), outside the folder watched.
mkdir -m 700 "$tmp/runtime"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp/runtime"
unset XDG_DATA_HOME
printf 'wait 1\n' >"$tmp/wait.script"

# start WHAT WANT_STATUS WANT_LINE COMMAND...: the program's one line and status, and nothing on
# disk that was not there before (the home included), every mode as it was. COMMAND begins with
# as_user or as_self.
listing() {
  find "$user" -printf '%p %y %m %l\n' | LC_ALL=C sort
}
start() {
  what=$1
  want_status=$2
  want_line=$3
  shift 3
  before=$(listing)
  "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ "$status" -eq "$want_status" ] || fail "$what: status $status: $(cat "$tmp/err")"
  [ "$(cat "$tmp/err")" = "$want_line" ] || fail "$what: said \"$(cat "$tmp/err")\", not \"$want_line\""
  [ ! -s "$tmp/out" ] || fail "$what: printed $(cat "$tmp/out")"
  [ "$(listing)" = "$before" ] || fail "$what: made or changed $(listing | grep -v -x -F "$before")"
}

# ---- Homes that cannot be used ----
mkdir "$user/read-only"
chmod 555 "$user/read-only"
home=$user/read-only/home
start "a home under a read-only folder" 2 "tallyrig: cannot use the home folder $home: Permission denied" \
  as_user "$prog" --headless --home "$home" --script "$tmp/wait.script"
start "a home under a read-only folder, in a window" 2 "tallyrig: cannot use the home folder $home: Permission denied" \
  as_user "$prog" --home "$home"

# In /sys, as the user the tests run as (root: the kernel, not a permission, refuses) and as the
# other user.
if [ -d /sys/kernel ]; then
  for runner in as_self as_user; do
    reason=$($runner env LC_ALL=C mkdir /sys/tallyrig-home 2>&1) && fail "a folder was made in /sys"
    reason=${reason##*: }
    start "a home in /sys ($runner)" 2 "tallyrig: cannot use the home folder /sys/tallyrig-home: $reason" \
      $runner "$prog" --headless --home /sys/tallyrig-home --script "$tmp/wait.script"
  done
fi

mkdir "$user/home"
chmod 555 "$user/home"
start "a read-only home" 2 "tallyrig: cannot use the home folder $user/home: Permission denied" \
  as_user "$prog" --headless --home "$user/home" --script "$tmp/wait.script"
chmod 755 "$user/home"
rmdir "$user/home"

# A home that exists with everything in it, which this user may not write in: another user's
# (mode 755, where this test may give it away), else the user's own made read-only. Refused as a
# home that cannot be made is, in a window too; so is one where a folder the program saves in
# cannot take files.
other=$user/other
as_self "$prog" --headless --home "$other" --script "$tmp/wait.script" >"$tmp/out" 2>"$tmp/err" ||
  fail "a start that makes a home: status $?: $(cat "$tmp/err")"
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$other"
else
  chmod 555 "$other"
fi
start "another user's home" 2 "tallyrig: cannot use the home folder $other: Permission denied" \
  as_user "$prog" --headless --home "$other" --script "$tmp/wait.script"
start "another user's home, in a window" 2 "tallyrig: cannot use the home folder $other: Permission denied" \
  as_user "$prog" --home "$other"
if [ "$(id -u)" -eq 0 ]; then chown -R 0:0 "$other"; else chmod 755 "$other"; fi
for folder in Documents Library/Preferences Outbox; do
  chmod 555 "$other/$folder"
  start "a home whose $folder is read-only" 2 \
    "tallyrig: cannot use the home folder $other: cannot write in $folder: Permission denied" \
    as_user "$prog" --headless --home "$other" --script "$tmp/wait.script"
  chmod 755 "$other/$folder"
done
rm -rf "$other"

# A home where a folder the start makes cannot be made: refused before the lock file or any other
# folder is made, headless and in a window.
home=$user/blocked
mkdir "$home"
: >"$home/Documents"
for how in headless window; do
  if [ "$how" = headless ]; then set -- --headless --script "$tmp/wait.script"; else set --; fi
  start "a home whose Documents is a file ($how)" 2 \
    "tallyrig: cannot use the home folder $home: cannot make Documents in it: Not a directory" \
    as_self "$prog" --home "$home" "$@"
done
rm "$home/Documents"
ln -s nowhere "$home/tmp"
start "a home whose tmp is a link to nothing" 2 "tallyrig: cannot use the home folder $home: cannot make tmp in it: File exists" \
  as_self "$prog" --headless --home "$home" --script "$tmp/wait.script"
rm -rf "$home"

# ---- Starts that end before they run ----
# Without a display, a window start on a given home and on the default one.
start "a window without a display" 2 \
  "tallyrig: no display found; without one, run it headless (--headless --script FILE) or on a virtual display (xvfb-run -a $prog)" \
  as_user env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prog" --home "$user/home"
start "a window without a display on the default home" 2 \
  "tallyrig: no display found; without one, run it headless (--headless --script FILE) or on a virtual display (xvfb-run -a $prog)" \
  as_user env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$user/data" "$prog"
start "a missing script" 2 "tallyrig: cannot read the script $tmp/missing.script: No such file or directory" \
  as_user "$prog" --headless --home "$user/home" --script "$tmp/missing.script"
start "a script that is a folder" 2 \
  "tallyrig: the script $tmp is not a file: give a regular file, a FIFO, or - for standard input" \
  as_user "$prog" --headless --home "$user/home" --script "$tmp"
start "a script that is a device" 2 \
  "tallyrig: the script /dev/zero is not a file: give a regular file, a FIFO, or - for standard input" \
  as_user "$prog" --headless --home "$user/home" --script /dev/zero

# The same home, usable: the start goes on and makes it.
as_user "$prog" --headless --home "$user/home" --script "$tmp/wait.script" >"$tmp/out" 2>"$tmp/err" ||
  fail "a start on a usable home: status $?: $(cat "$tmp/err")"
[ -d "$user/home/Library/Logs" ] || fail "the usable home was not made"
echo ok
