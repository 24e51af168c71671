#!/bin/sh
# Runs a program in a window on a virtual X display of the given size, with no window manager.
# usage: on-xvfb.sh WIDTHxHEIGHT PROGRAM [ARGS...]   (status 77, skipped, without Xvfb)
size=$1
shift
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "skipped: no xvfb-run or Xvfb (package xvfb) for a virtual display"
  exit 77
fi
exec env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb xvfb-run -a -s "-nolisten tcp -screen 0 ${size}x24" "$@"
