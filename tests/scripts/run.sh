#!/bin/sh
# scripts/run and scripts/build on a build folder of stand-ins (cmake and ninja that only say what
# they do, the program a link to the real one, every package installed):
# - the first start keeps its build's lines in build.log, as every later one does;
# - started through a link from another folder (~/bin/tallyrig-run), it finds its repository;
# - a bad option's hint names a command that works from where it was started;
# - scripts/build --help prints its own usage and builds nothing;
# - scripts/build --quiet leaves no process behind: nothing is handed to a reaper after it ends.
# usage: run.sh SOURCE_DIR PROGRAM [PYTHON]
set -u
src=$(cd "$1" && pwd -P)
prog=$2
python=${3:-}
tmp=$(mktemp -d)
tmp=$(cd "$tmp" && pwd -P)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
stubs=$tmp/stubs
mkdir "$stubs" "$tmp/elsewhere" "$tmp/bin"
export STUB_LOG=$tmp/calls STUB_PROGRAM=$prog STUBS=$stubs
# cmake -S . -B DIR ...: a cache naming Ninja (the stand-in below) as its build program.
cat >"$stubs/cmake" <<'EOF'
#!/bin/sh
echo "cmake $*" >>"$STUB_LOG"
dir=""
while [ $# -gt 0 ]; do
  [ "$1" = -B ] && dir=$2
  shift
done
[ -n "$dir" ] || exit 1
mkdir -p "$dir"
printf 'CMAKE_GENERATOR:INTERNAL=Ninja\nCMAKE_MAKE_PROGRAM:FILEPATH=%s/ninja\n' "$STUBS" >"$dir/CMakeCache.txt"
echo "-- Build files have been written to: $dir"
EOF
# ninja -C DIR TARGET...: the program, a link to the real one.
cat >"$stubs/ninja" <<'EOF'
#!/bin/sh
echo "ninja $*" >>"$STUB_LOG"
[ -e "$2/tallyrig" ] && { echo "ninja: no work to do."; exit 0; }
echo "[1/1] Linking CXX executable tallyrig"
ln -s "$STUB_PROGRAM" "$2/tallyrig"
EOF
# Every package asked for is installed.
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
for a in "$@"; do
  case $a in
    -*) ;;
    *) echo "$a installed" ;;
  esac
done
EOF
printf '#!/bin/sh\necho "apt-get $*" >>"$STUB_LOG"\nexit 1\n' >"$stubs/apt-get"
chmod +x "$stubs"/*
export PATH="$stubs:$PATH" QT_QPA_PLATFORM=offscreen
# A build folder named from the repository's top, as users name build/.
BUILD_DIR=$(realpath --relative-to="$src" "$tmp/build")
export BUILD_DIR
run=$(realpath --relative-to="$tmp/elsewhere" "$src/scripts/run")

# ---- The first start: its build's lines are kept ----
# (--help would build nothing: a device the program refuses shows that it was built and started.)
(cd "$tmp/elsewhere" && "$run" --device nowhere) >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 2 ] && grep -q 'unknown device "nowhere"' "$tmp/err" ||
  fail "the first start did not start the program: status $status: $(cat "$tmp/out" "$tmp/err")"
log=$tmp/build/build.log
[ -f "$log" ] || fail "the first start kept no build.log"
grep -q "Build files have been written" "$log" && grep -q "Linking CXX executable tallyrig" "$log" ||
  fail "the first start's build.log lacks its configure step or its build: $(cat "$log")"
grep -q "^cmake .*-DTALLYRIG_TESTS=OFF" "$STUB_LOG" || fail "the first start configured: $(cat "$STUB_LOG")"

# ---- Through a link from elsewhere; a bad option's hint works from there ----
ln -s "$src/scripts/run" "$tmp/bin/tallyrig-run"
: >"$STUB_LOG"
(cd "$tmp/elsewhere" && "$tmp/bin/tallyrig-run" --bogus) >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 2 ] || fail "a bad option through a link: status $status: $(cat "$tmp/err")"
grep -q "no work to do" "$log" || fail "a later start did not keep its build's lines: $(cat "$log")"
[ "$(sed -n 1p "$tmp/err")" = 'tallyrig: unknown option "--bogus"' ] || fail "a bad option: $(cat "$tmp/err")"
hint=$(sed -n "2s/^Try '\(.*\)'\.\$/\1/p" "$tmp/err")
[ -n "$hint" ] || fail "a bad option's second line: $(cat "$tmp/err")"
(cd "$tmp/elsewhere" && sh -c "$hint") >"$tmp/out" 2>&1 && grep -q "^Usage: tallyrig" "$tmp/out" ||
  fail "the hint \"$hint\" does not work from where the program was started: $(cat "$tmp/out")"
# The same from the relative path, and with the program started from the build folder.
(cd "$tmp/elsewhere" && "$run" --bogus) 2>"$tmp/err"
hint=$(sed -n "2s/^Try '\(.*\)'\.\$/\1/p" "$tmp/err")
(cd "$tmp/elsewhere" && sh -c "$hint") >"$tmp/out" 2>&1 && grep -q "^Usage: tallyrig" "$tmp/out" ||
  fail "the hint \"$hint\" of a relative start does not work: $(cat "$tmp/err" "$tmp/out")"

# ---- scripts/build --help: its own usage, nothing built ----
for help in --help -h "--quiet --help"; do
  : >"$STUB_LOG"
  # shellcheck disable=SC2086
  BUILD_DIR="$tmp/new" bash "$src/scripts/build" $help >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ "$status" -eq 0 ] || fail "scripts/build $help: status $status: $(cat "$tmp/err")"
  [ "$(sed -n 1p "$tmp/out")" = "usage: scripts/build [--quiet] [--target NAME]... [CMAKE ARGUMENTS...]" ] ||
    fail "scripts/build $help said: $(cat "$tmp/out" "$tmp/err")"
  [ ! -s "$STUB_LOG" ] && [ ! -e "$tmp/new" ] || fail "scripts/build $help built: $(cat "$STUB_LOG")"
done

# ---- scripts/build --quiet leaves nothing for a reaper ----
if [ -n "$python" ]; then
  "$python" - "$src/scripts/build" <<'EOF' || fail "scripts/build --quiet left a process behind"
import ctypes, os, subprocess, sys
# As a reaper, this process is handed whatever the build leaves when it ends.
PR_SET_CHILD_SUBREAPER = 36
if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
    print("skipped: no child reaper")
    sys.exit(0)
build = subprocess.run(["bash", sys.argv[1], "--quiet", "--target", "tallyrig"], capture_output=True, text=True)
if build.returncode != 0:
    print("scripts/build --quiet:", build.returncode, build.stdout, build.stderr)
    sys.exit(1)
try:
    pid, status = os.waitpid(-1, 0)
except ChildProcessError:
    sys.exit(0)
print("scripts/build --quiet left process", pid, "behind")
sys.exit(1)
EOF
fi
echo ok
