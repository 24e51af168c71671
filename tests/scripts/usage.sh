#!/bin/sh
# Every script a developer runs by hand (every executable file of scripts/, bench/, tools/ and
# .ci/) answers -h and --help with its usage on standard output, naming itself, and status 0, and
# has made or changed nothing: in a copy of the tree with a build folder and a home of its own,
# every file's size and time are as before, and no tool was called to install, build or measure.
# What a script does not take it refuses with one line on standard error, its usage, and status
# 2, having done nothing either. (scripts/run hands what it does not know to the program, which
# refuses it: the scripts_run test.)
# usage: usage.sh SOURCE_DIR [PROGRAM]
set -u
src=$1
prog=${2:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# The scripts, by their path from the repository's top.
scripts="scripts/build scripts/contact-sheet scripts/install-deps scripts/measure-cpu scripts/run scripts/test
scripts/test-summary bench/first-paint bench/memory-rss tools/contact_sheet.sh .ci/run"
# Every script is in the table, and only scripts.
found=$(cd "$src" && find scripts bench tools .ci -type f -perm -u+x | sort)
# shellcheck disable=SC2086
listed=$(printf '%s\n' $scripts | sort)
[ "$found" = "$listed" ] || fail "the executables of the tree are not the scripts listed here: $found"

# The copy: the scripts, a configured build folder whose program is the real one, a home, and a
# folder for temporary files, so that whatever a script made would be seen here.
tree=$tmp/tree
mkdir -p "$tree/build" "$tree/home" "$tree/tmp"
for s in $scripts; do
  mkdir -p "$tree/${s%/*}"
  cp -p "$src/$s" "$tree/$s"
done
# Tools that install, build or measure: each notes that it was called, and fails.
stubs=$tmp/stubs
calls=$tmp/calls
mkdir "$stubs"
for tool in cmake ninja apt-get sudo dpkg-query ctest xvfb-run Xvfb xdotool localedef; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$calls" >"$stubs/$tool"
  chmod +x "$stubs/$tool"
done
# The interpreters, so that a script that went on would start the next one and reach a stand-in.
ln -s "$(command -v bash)" "$stubs/bash"
ln -s "$(python3 -c 'import sys; print(sys.executable)')" "$stubs/python3"
printf 'CMAKE_GENERATOR:INTERNAL=Ninja\nCMAKE_MAKE_PROGRAM:FILEPATH=%s/ninja\n' "$stubs" >"$tree/build/CMakeCache.txt"
[ -z "$prog" ] || ln -s "$prog" "$tree/build/tallyrig"
# The interpreter each script names in its first line, found now: the scripts run with the
# stand-ins alone on their PATH (Python's own file, not a launcher that looks for it on the PATH).
mkdir "$tmp/interpreters"
for s in $scripts; do
  line=$(sed -n '1s/^#! *//p' "$src/$s")
  case "$line" in
    "/usr/bin/env "*) line=$(command -v "${line#/usr/bin/env }") ;;
    *) line=${line%% *} ;;
  esac
  case "$line" in
    *python*) line=$("$line" -c 'import sys; print(sys.executable)') ;;
  esac
  echo "$line" >"$tmp/interpreters/$(echo "$s" | tr / _)"
done
env=$(command -v env)
snapshot() {
  (cd "$tree" && find . -printf '%p %y %s %T@ %m\n' | sort)
}
# run SCRIPT ARGS...: from the copy's top, in a bare environment; output in $tmp/out and $tmp/err.
run() {
  script=$1
  shift
  read -r interpreter <"$tmp/interpreters/$(echo "$script" | tr / _)"
  : >"$calls"
  snapshot >"$tmp/before"
  (cd "$tree" && "$env" -i PATH="$stubs" HOME="$tree/home" TMPDIR="$tree/tmp" XDG_RUNTIME_DIR="$tree/tmp" \
    "$interpreter" "$tree/$script" "$@") </dev/null >"$tmp/out" 2>"$tmp/err"
  status=$?
  snapshot >"$tmp/after"
  cmp -s "$tmp/before" "$tmp/after" || fail "$script $*: changed the tree: $(diff "$tmp/before" "$tmp/after")"
  [ ! -s "$calls" ] || fail "$script $*: called $(cat "$calls")"
}

for s in $scripts; do
  # Asked for help among other arguments too, however wrong they are.
  for help in --help -h "more -h"; do
    # shellcheck disable=SC2086
    run "$s" $help
    [ "$status" -eq 0 ] || fail "$s $help: status $status: $(cat "$tmp/out" "$tmp/err")"
    # The usage first, then what the script does.
    sed -n 1p "$tmp/out" | grep -q "^usage: $s" && [ "$(wc -l <"$tmp/out")" -gt 2 ] && [ ! -s "$tmp/err" ] ||
      fail "$s $help said: $(cat "$tmp/out" "$tmp/err")"
  done
  [ "$s" != scripts/run ] || continue
  for bad in --bogus; do
    run "$s" $bad
    [ "$status" -eq 2 ] || fail "$s $bad: status $status: $(cat "$tmp/out" "$tmp/err")"
    [ ! -s "$tmp/out" ] && [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q -F -e "\"$bad\"" "$tmp/err" &&
      grep -q -F -e "usage: $s" "$tmp/err" || fail "$s $bad said: $(cat "$tmp/out" "$tmp/err")"
  done
done

# More that they do not take: a second file, a word where a number goes, CMake's folders, an
# option given without its value.
for case in "scripts/test --werror extra" "scripts/install-deps --test extra" "scripts/contact-sheet a.png b.png" \
  "scripts/test-summary a.log b.log" "scripts/measure-cpu build soon" "scripts/build -B elsewhere" \
  "scripts/build --target" "scripts/build -G" "scripts/build --quiet unknown" "bench/memory-rss build often" \
  "bench/first-paint build often" "tools/contact_sheet.sh build" ".ci/run now"; do
  # shellcheck disable=SC2086
  run $case
  [ "$status" -eq 2 ] && [ ! -s "$tmp/out" ] && [ "$(wc -l <"$tmp/err")" -eq 1 ] &&
    grep -q -F -e "usage: ${case%% *}" "$tmp/err" || fail "$case: status $status: $(cat "$tmp/out" "$tmp/err")"
done

# scripts/run: its own usage, then the program's options from the built program; on a folder not
# built yet, where they are told.
if [ -n "$prog" ]; then
  run scripts/run --help
  grep -q "^Usage: tallyrig" "$tmp/out" || fail "scripts/run --help did not show the program's options: $(cat "$tmp/out")"
  rm "$tree/build/tallyrig"
fi
run scripts/run --help
[ "$status" -eq 0 ] && grep -q -F "README.md" "$tmp/out" && ! grep -q "^Usage: tallyrig" "$tmp/out" ||
  fail "scripts/run --help before a build: status $status: $(cat "$tmp/out" "$tmp/err")"

# The tests' help names its option, the variables it reads and where its log goes.
run scripts/test --help
for word in --werror BUILD_DIR CTEST_PARALLEL_LEVEL test.log build.log; do
  grep -q -F -e "$word" "$tmp/out" || fail "scripts/test --help does not mention $word: $(cat "$tmp/out")"
done
echo ok
