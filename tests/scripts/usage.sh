#!/bin/sh
# The scripts refuse what they do not take at once, with their usage line and status 2, before
# they install, build or run anything; asked for help, they begin with the same line, say what
# they do, and end with status 0, having done nothing else.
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
for case in "test --bogus:2" "test --werror extra:2" "test --help:0" "test -h:0" "install-deps --bogus:2" \
  "build --help:0" "build -h:0" "build --quiet --target x --help:0"; do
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
  if [ "$want" -eq 0 ]; then
    # The usage first, then what the script does.
    sed -n 1p "$tmp/out" | grep -q "^usage: scripts/$script" && [ "$(wc -l <"$tmp/out")" -gt 3 ] && [ ! -s "$tmp/err" ] ||
      fail "scripts/$command said: $(cat "$tmp/out" "$tmp/err")"
  else
    [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q "usage: scripts/$script" "$tmp/err" ||
      fail "scripts/$command said: $(cat "$tmp/out" "$tmp/err")"
  fi
  [ ! -e "$tmp/build" ] || fail "scripts/$command made a build folder"
done
# The tests' help names its option, the variables it reads and where its log goes.
PATH=$tmp/nothing "$bash" "$src/scripts/test" --help >"$tmp/out" 2>&1
for word in --werror BUILD_DIR CTEST_PARALLEL_LEVEL test.log build.log; do
  grep -q -F -e "$word" "$tmp/out" || fail "scripts/test --help does not mention $word: $(cat "$tmp/out")"
done
echo ok
