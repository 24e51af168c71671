#!/bin/sh
# The program started as a user starts it: quiet on a normal start (routine lines only in the
# log file), and one clear line with exit status 2 when there is no display (never Qt's abort) or
# no bundle.
# A window start is quiet too on a machine without a sound server: the device state goes to the log.
# A second start on a window's home brings that window to the front instead of running beside it.
# usage: program-start.sh PROGRAM          headless, no display, a window on the offscreen platform
#        program-start.sh PROGRAM xvfb     a window on a virtual X display (status 77: skipped)
set -u
prog=$1
mode=${2:-}
tmp=$(mktemp -d)
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# No sound server: the only one named is a socket nobody listens on, and none is started.
mkdir -m 700 "$tmp/runtime"
printf 'autospawn = no\n' >"$tmp/pulse-client.conf"
no_sound() {
  env XDG_RUNTIME_DIR="$tmp/runtime" PULSE_SERVER="unix:$tmp/no-sound-server" \
    PULSE_CLIENTCONFIG="$tmp/pulse-client.conf" "$@"
}

# window_start NAME [LAUNCHER...]: starts the program in a window, waits until the window has
# shown (the density it read from its screen is in the log), ends it as a desktop does (SIGTERM)
# and checks that it printed nothing and ended cleanly.
window_start() {
  name=$1
  shift
  home="$tmp/home-$name"
  no_sound "$@" sh -c 'echo $$ >"$1"; exec "$2" --home "$3"' sh "$tmp/pid" "$prog" "$home" \
    >"$tmp/out" 2>"$tmp/err" &
  launcher=$!
  log="$home/Library/Logs/tallyrig.log"
  # Up to a minute for a start on a loaded machine; it ends as soon as the window is there.
  tries=0
  until grep -q "Screen density" "$log" 2>/dev/null; do
    kill -0 "$launcher" 2>/dev/null || fail "$name: the window start ended early: $(cat "$tmp/err")"
    tries=$((tries + 1))
    [ "$tries" -le 600 ] || fail "$name: no window after a minute: $(cat "$tmp/err")"
    sleep 0.1
  done
  pid=$(cat "$tmp/pid")
  # A second start on the same home says so in one line, ends with status 3 and brings the
  # running window to the front.
  no_sound env QT_QPA_PLATFORM=offscreen "$prog" --home "$home" >"$tmp/out2" 2>"$tmp/err2"
  status=$?
  [ "$status" -eq 3 ] || fail "$name: a second start on the home: exit status $status: $(cat "$tmp/err2")"
  [ "$(wc -l <"$tmp/err2")" -eq 1 ] && grep -q "in use by another running Tallyrig (process $pid); its window is brought to the front" "$tmp/err2" ||
    fail "$name: a second start said: $(cat "$tmp/err2")"
  tries=0
  until grep -q "Another start on this home: the window comes to the front" "$log"; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] || fail "$name: the window was not asked to the front"
    sleep 0.1
  done
  kill -TERM "$pid"
  wait "$launcher"
  status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "$name: exit status $status after SIGTERM: $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "$name: a window start printed: $(cat "$tmp/out")"
  [ ! -s "$tmp/err" ] || fail "$name: a window start printed on stderr: $(cat "$tmp/err")"
  grep -q "Signal 15: ending the program" "$log" || fail "$name: the orderly end is not in the log"
}

if [ "$mode" = xvfb ]; then
  if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "skipped: no xvfb-run or Xvfb (package xvfb) for a window on a virtual display"
    exit 77
  fi
  window_start xvfb env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb xvfb-run -a -s "-nolisten tcp -screen 0 1024x768x24"
  echo "ok"
  exit 0
fi

printf 'wait 2\n' >"$tmp/start.script"
no_sound env QT_QPA_PLATFORM=offscreen "$prog" --headless --home "$tmp/home" --script "$tmp/start.script" \
  >"$tmp/out" 2>"$tmp/err" || fail "the headless start exited with $?: $(cat "$tmp/err")"
[ ! -s "$tmp/out" ] || fail "a normal start printed: $(cat "$tmp/out")"
[ ! -s "$tmp/err" ] || fail "a normal start printed on stderr: $(cat "$tmp/err")"
grep -q "Backup: excluded" "$tmp/home/Library/Logs/tallyrig.log" || fail "the routine lines are not in the log file"

window_start offscreen env QT_QPA_PLATFORM=offscreen

# No display at all, then one that does not answer: the hint names the program as it was
# started, by its path or from the PATH.
for display in "" ":7391"; do
  for started in path PATH; do
    if [ "$started" = path ]; then
      command=$prog
      env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb "$prog" --home "$tmp/home" >"$tmp/out" 2>"$tmp/err"
    else
      command=tallyrig
      env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb PATH="$(dirname "$prog"):$PATH" tallyrig \
        --home "$tmp/home" >"$tmp/out" 2>"$tmp/err"
    fi
    status=$?
    what="DISPLAY=\"$display\", started by its $started"
    [ "$status" -eq 2 ] || fail "$what: exit status $status: $(cat "$tmp/err")"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$what: not one line: $(cat "$tmp/err")"
    grep -q -F "no display found; without one, run it headless (--headless --script FILE) or on a virtual display (xvfb-run -a $command)" \
      "$tmp/err" || fail "$what: $(cat "$tmp/err")"
  done
done

# A bundle that is missing or no bundle: status 2 and one line naming the folder, in a window
# and headless, before anything is made in the home (a window that opened anyway is ended after
# a minute). The program alone in a folder of its own finds no bundle beside it either.
mkdir "$tmp/empty" "$tmp/alone"
: >"$tmp/file"
cp "$prog" "$tmp/alone/tallyrig"
for case in "missing:$tmp/missing:no such folder" "file:$tmp/file:not a folder" \
  "empty:$tmp/empty:no Info.plist in it" "default:$tmp/alone/bundle:no such folder (the default"; do
  name=${case%%:*}
  rest=${case#*:}
  dir=${rest%%:*}
  why=${rest#*:}
  for mode in window headless; do
    home="$tmp/home-bundle-$name-$mode"
    set -- --home "$home"
    [ "$mode" = window ] || set -- "$@" --headless --script "$tmp/start.script"
    if [ "$name" = default ]; then
      no_sound timeout 60 env QT_QPA_PLATFORM=offscreen "$tmp/alone/tallyrig" "$@" >"$tmp/out" 2>"$tmp/err"
    else
      no_sound timeout 60 env QT_QPA_PLATFORM=offscreen "$prog" --bundle "$dir" "$@" >"$tmp/out" 2>"$tmp/err"
    fi
    status=$?
    what="bundle $name, $mode"
    [ "$status" -eq 2 ] || fail "$what: exit status $status: $(cat "$tmp/err")"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q -F "tallyrig: no bundle at $dir: $why" "$tmp/err" ||
      fail "$what: $(cat "$tmp/err")"
    [ ! -s "$tmp/out" ] || fail "$what: printed $(cat "$tmp/out")"
    [ ! -e "$home" ] || fail "$what: the home was made"
  done
done
echo "ok"
