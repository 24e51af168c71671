#!/bin/sh
# Runs a command so that file permissions apply to it: as root, without the capabilities that
# pass over them (setpriv drops CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER from the
# bounding set, so the command and what it starts keep root's user and reach root's private
# folders, but cannot write into a read-only one); as anyone else, as it is. Tests of read-only
# folders and homes that cannot be made run through it, so that they run when the suite does as
# root.
# usage: as-unprivileged.sh COMMAND [ARGS...]   (status 77 as root without setpriv: skipped)
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
if ! command -v setpriv >/dev/null 2>&1; then
  echo "skipped: running as root without setpriv (package util-linux) to drop the power to write anywhere"
  exit 77
fi
exec setpriv --bounding-set -dac_override,-dac_read_search,-fowner -- "$@"
