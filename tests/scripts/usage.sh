#!/bin/sh
# The scripts refuse what they do not take at once, with their usage line and status 2, before
# they install, build or run anything; asked for help, they give the same line and status 0.
# usage: usage.sh SOURCE_DIR
set -u
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bash=$(command -v bash)
mkdir "$tmp/nothing"
fail() {
  echo "FAIL: $*"
  exit 1
}
for case in "test --bogus:2" "test --werror extra:2" "test --help:0" "install-deps --bogus:2"; do
  command=${case%:*}
  want=${case##*:}
  # shellcheck disable=SC2086
  set -- $command
  script=$1
  shift
  # Nothing on the PATH: a script that went on would find no tool to install, build or run with.
  PATH=$tmp/nothing BUILD_DIR="$tmp/build" "$bash" "$src/scripts/$script" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ "$status" -eq "$want" ] || fail "scripts/$command: status $status: $(cat "$tmp/out" "$tmp/err")"
  if [ "$want" -eq 0 ]; then said=$tmp/out; else said=$tmp/err; fi
  [ "$(wc -l <"$said")" -eq 1 ] && grep -q "usage: scripts/$script" "$said" ||
    fail "scripts/$command said: $(cat "$tmp/out" "$tmp/err")"
  [ ! -e "$tmp/build" ] || fail "scripts/$command made a build folder"
done
echo ok
