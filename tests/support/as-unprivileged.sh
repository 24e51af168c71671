#!/bin/sh
# Runs a command as a user that permissions apply to: as root, as nobody (through setpriv, with no
# supplementary groups); as anyone else, as that user. Tests of read-only folders and homes that
# cannot be made run through it, so that they run when the suite does as root.
# usage: as-unprivileged.sh COMMAND [ARGS...]   (status 77 as root without setpriv: skipped)
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
if ! command -v setpriv >/dev/null 2>&1; then
  echo "skipped: running as root without setpriv (package util-linux) to run as another user"
  exit 77
fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
