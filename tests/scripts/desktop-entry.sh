#!/bin/sh
# The desktop entry the install writes (cmake/DesktopEntry.cmake) for the program in any prefix:
# the Exec key quotes a path with a space or a character a shell would read, escapes what double
# quotes need and doubles backslashes again for the string value, and doubles a %; TryExec is the
# plain path as a string value. Then, where the tools are there, entries for prefixes with every
# such character pass desktop-file-validate and start their program through GLib (gio launch),
# as a desktop's menu does: the program that runs is the one at that path (not for a path with a
# %, which GLib cannot start).
# usage: desktop-entry.sh CMAKE SOURCE_DIR
set -u
cmake=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
tab=$(printf '\t')
nl=$(printf '\nx')
nl=${nl%x}
cat >"$tmp/entry.cmake" <<EOF
include("$src/cmake/DesktopEntry.cmake")
tallyrig_desktop_entry("$src/resources/desktop/tallyrig.desktop.in" "\${PROGRAM}" "\${OUTPUT}")
EOF
# entry PROGRAM OUTPUT: the entry that names PROGRAM.
entry() {
  "$cmake" "-DPROGRAM=$1" "-DOUTPUT=$2" -P "$tmp/entry.cmake" || fail "no entry for $1"
}
# key NAME FILE: the value of NAME in FILE.
key() {
  sed -n "s/^$1=//p" "$2"
}

# The path, its Exec and its TryExec, one case in three lines.
while IFS= read -r path && IFS= read -r exec && IFS= read -r try; do
  path=$(printf '%s' "$path" | sed -e "s/<TAB>/$tab/g" -e 's/<NL>/\n/g')
  entry "$path" "$tmp/case.desktop"
  [ "$(key Exec "$tmp/case.desktop")" = "$exec" ] || fail "Exec for \"$path\": $(key Exec "$tmp/case.desktop"), not $exec"
  [ "$(key TryExec "$tmp/case.desktop")" = "$try" ] || fail "TryExec for \"$path\": $(key TryExec "$tmp/case.desktop"), not $try"
done <<'EOF'
/usr/local/bin/tallyrig
/usr/local/bin/tallyrig
/usr/local/bin/tallyrig
/opt/x-1.2_3+4,5@6:7=8/bin/tallyrig
/opt/x-1.2_3+4,5@6:7=8/bin/tallyrig
/opt/x-1.2_3+4,5@6:7=8/bin/tallyrig
/opt/my prefix/bin/tallyrig
"/opt/my prefix/bin/tallyrig"
/opt/my prefix/bin/tallyrig
/opt/100%/bin/tallyrig
/opt/100%%/bin/tallyrig
/opt/100%/bin/tallyrig
/opt/a"b/bin/tallyrig
"/opt/a\\"b/bin/tallyrig"
/opt/a"b/bin/tallyrig
/opt/$HOME/bin/tallyrig
"/opt/\\$HOME/bin/tallyrig"
/opt/$HOME/bin/tallyrig
/opt/`x`/bin/tallyrig
"/opt/\\`x\\`/bin/tallyrig"
/opt/`x`/bin/tallyrig
/opt/back\slash/bin/tallyrig
"/opt/back\\\\slash/bin/tallyrig"
/opt/back\\slash/bin/tallyrig
/opt/it's 50% (x)/bin/tallyrig
"/opt/it's 50%% (x)/bin/tallyrig"
/opt/it's 50% (x)/bin/tallyrig
/opt/<TAB>tab<NL>line/bin/tallyrig
"/opt/\ttab\nline/bin/tallyrig"
/opt/\ttab\nline/bin/tallyrig
/opt/~me/a>b<c|d&e;f*g?h#i/bin/tallyrig
"/opt/~me/a>b<c|d&e;f*g?h#i/bin/tallyrig"
/opt/~me/a>b<c|d&e;f*g?h#i/bin/tallyrig
EOF

# Real prefixes: the program a script that notes the path it was started by.
launch=$(command -v gio)
validate=$(command -v desktop-file-validate)
[ -n "$launch" ] || echo "not launched: no gio (package libglib2.0-bin)"
[ -n "$validate" ] || echo "not validated: no desktop-file-validate (package desktop-file-utils)"
n=0
for name in "my prefix" "a\"b \$HOME \`x\` it's" "back\\slash (x) [y] {z}" "~me a>b<c|d&e;f*g?h#i" \
  "tab${tab}and${nl}line" "100% sure"; do
  n=$((n + 1))
  program="$tmp/$name/bin/tallyrig"
  mkdir -p "$tmp/$name/bin"
  printf '#!/bin/sh\nprintf "%%s" "$0" >"%s/ran"\n' "$tmp" >"$program"
  chmod +x "$program"
  entry "$program" "$tmp/$n.desktop"
  if [ -n "$validate" ]; then
    "$validate" "$tmp/$n.desktop" >"$tmp/said" 2>&1 || fail "the entry for \"$program\" is not valid: $(cat "$tmp/said")"
  fi
  # GLib looks for the program by the Exec word before it makes %% one %: a path with a % is
  # never found there, however it is written, so that one is only validated.
  case $name in *%*) continue ;; esac
  [ -n "$launch" ] || continue
  rm -f "$tmp/ran"
  "$launch" launch "$tmp/$n.desktop" >"$tmp/said" 2>&1 || fail "gio launch for \"$program\": $(cat "$tmp/said")"
  tries=0
  until [ -s "$tmp/ran" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] || fail "the program at \"$program\" did not run in 30 s"
    sleep 0.1
  done
  [ "$(cat "$tmp/ran")" = "$program" ] || fail "launched \"$(cat "$tmp/ran")\", not \"$program\""
done
echo ok
