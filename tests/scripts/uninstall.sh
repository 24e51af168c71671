#!/bin/sh
# The uninstall's rules (cmake/InstallFolders.cmake, cmake/InstallRecords.cmake,
# cmake/Uninstall.cmake) on installs made up here the way `cmake --install` makes them: the
# folders are noted first, then the files are put in place and, last, their names (without
# DESTDIR) join the record of the install's DESTDIR and prefix. Every install keeps a record: the
# uninstall removes them all, or with -DPREFIX the one into that prefix. A prefix an install made
# is gone afterwards; folders that were there before, and anything no install put there, stay; a
# staged install (DESTDIR) is removed from the stage, never from the real prefix.
# usage: uninstall.sh CMAKE CMAKE_SCRIPTS_DIR
set -u
cmake=$1
scripts=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
build=$tmp/build
mkdir "$build"
printf 'set(TALLYRIG_BUILD_DIR "%s")\ninclude("%s/Uninstall.cmake")\n' "$build" "$scripts" >"$build/uninstall.cmake"
printf 'include("%s/InstallRecords.cmake")\ntallyrig_record_installed_files("%s")\n' "$scripts" "$build" >"$tmp/end.cmake"
# install_into PREFIX [FILE...]: notes the folders, puts the files in place (by default the seven
# below: names with spaces and brackets, as a bundle's may have) and records them, as cmake
# --install does ($DESTDIR too, from the environment); CMake's manifest names the last install's.
install_into() {
  prefix=$1
  shift
  [ $# -gt 0 ] || set -- bin/tallyrig lib/tallyrig/libtallyrig-media.so share/tallyrig/Info.plist \
    "share/tallyrig/timer_alarm/Timer alarm 1.mp3" "share/tallyrig/odd [1]/x y (2).png" \
    share/applications/tallyrig.desktop share/icons/hicolor/48x48/apps/tallyrig.png
  "$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" -DTALLYRIG_BUILD_DIR="$build" \
    "-DTALLYRIG_INSTALL_DESTINATIONS=bin;lib/tallyrig;share/tallyrig;share/applications;share/icons/hicolor/48x48/apps" \
    "-DTALLYRIG_OWN_DESTINATIONS=lib/tallyrig;share/tallyrig" -P "$scripts/InstallFolders.cmake" ||
    fail "noting the folders of $prefix"
  root=${DESTDIR:-}$prefix
  manifest=""
  : >"$build/install_manifest.txt"
  for f in "$@"; do
    mkdir -p "$(dirname "$root/$f")"
    echo x >"$root/$f"
    manifest="$manifest${manifest:+;}$prefix/$f"
    printf '%s\n' "$prefix/$f" >>"$build/install_manifest.txt"
  done
  "$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" "-DCMAKE_INSTALL_MANIFEST_FILES=$manifest" -P "$tmp/end.cmake" ||
    fail "recording the files of $prefix"
}
# uninstall [-DPREFIX=DIR]: from the root folder, as the target runs it from anywhere.
uninstall() {
  (cd / && "$cmake" "$@" -P "$build/uninstall.cmake") >"$tmp/said" 2>&1 || fail "the uninstall failed: $(cat "$tmp/said")"
}
said() {
  grep -q -x -F -- "-- $1" "$tmp/said" || fail "did not say \"$1\": $(cat "$tmp/said")"
}
listing() {
  (cd "$1" && find . | LC_ALL=C sort)
}

# The names are as meant.
install_into "$tmp/probe"
[ -f "$tmp/probe/share/tallyrig/timer_alarm/Timer alarm 1.mp3" ] && [ -f "$tmp/probe/share/tallyrig/odd [1]/x y (2).png" ] ||
  fail "the made-up install: $(listing "$tmp/probe")"
uninstall

# A prefix the install made: nothing of it is left, nor a record or the manifest.
install_into "$tmp/fresh/usr"
uninstall
[ ! -e "$tmp/fresh" ] || fail "left in a new prefix: $(find "$tmp/fresh")"
[ ! -e "$build/install_manifest.txt" ] && [ ! -e "$build/installs" ] || fail "the records stayed: $(ls -R "$build")"
said "Uninstalled from $tmp/fresh/usr: 7 files and 14 folders removed"
uninstall
said "Nothing to remove: no install from $build is recorded (nothing was installed from it, or it was removed)"

# Two prefixes, one after the other: the uninstall removes both.
install_into "$tmp/a"
install_into "$tmp/b"
uninstall
[ ! -e "$tmp/a" ] && [ ! -e "$tmp/b" ] || fail "left: $(find "$tmp/a" "$tmp/b" 2>/dev/null)"
said "Uninstalled from $tmp/a: 7 files and 13 folders removed"
said "Uninstalled from $tmp/b: 7 files and 13 folders removed"

# Told a prefix, it removes that one alone; the other's record stays for a later uninstall. A
# prefix that was not installed into is named with those that were. A relative one is taken from
# where the uninstall runs.
install_into "$tmp/a"
install_into "$tmp/b"
uninstall "-DPREFIX=$tmp/b"
[ ! -e "$tmp/b" ] || fail "left in the prefix named: $(find "$tmp/b")"
[ "$(find "$tmp/a" -type f | wc -l)" -eq 7 ] || fail "the other prefix lost files: $(listing "$tmp/a")"
(cd "$tmp" && "$cmake" -DPREFIX=c -P "$build/uninstall.cmake") >"$tmp/said" 2>&1 || fail "$(cat "$tmp/said")"
said "Nothing to remove: no install into $tmp/c is recorded; those recorded are into:"
grep -q -x -F "  $tmp/a" "$tmp/said" || fail "did not name the other install: $(cat "$tmp/said")"
(cd "$tmp" && "$cmake" -DPREFIX=a/ -P "$build/uninstall.cmake") >"$tmp/said" 2>&1 || fail "$(cat "$tmp/said")"
said "Uninstalled from $tmp/a: 7 files and 13 folders removed"
[ ! -e "$tmp/a" ] && [ ! -e "$build/installs" ] || fail "left: $(find "$tmp/a" "$build/installs" 2>/dev/null)"

# One install inside another's prefix: nothing of either is left.
install_into "$tmp/outer"
install_into "$tmp/outer/share/tallyrig/inner"
uninstall
[ ! -e "$tmp/outer" ] || fail "left of nested installs: $(find "$tmp/outer")"

# Installed again into the same prefix with a file fewer: the record keeps the first install's
# file, and the uninstall removes it too.
install_into "$tmp/again"
install_into "$tmp/again" bin/tallyrig share/tallyrig/Info.plist
uninstall
[ ! -e "$tmp/again" ] || fail "left of an install made twice: $(find "$tmp/again")"

# A prefix in use, installed into twice: afterwards it is as it was.
mkdir -p "$tmp/used/bin" "$tmp/used/share/applications" "$tmp/used/share/icons/hicolor/48x48"
echo x >"$tmp/used/share/applications/other.desktop"
listing "$tmp/used" >"$tmp/before"
install_into "$tmp/used"
install_into "$tmp/used"
uninstall
listing "$tmp/used" | diff -u "$tmp/before" - || fail "the prefix in use is not as it was"

# A file the install did not put there keeps its folders, and the uninstall names the deepest.
install_into "$tmp/mine"
echo mine >"$tmp/mine/share/tallyrig/timer_alarm/my alarm.mp3"
uninstall
[ "$(listing "$tmp/mine")" = "$(printf '%s\n' . ./share ./share/tallyrig ./share/tallyrig/timer_alarm \
  './share/tallyrig/timer_alarm/my alarm.mp3')" ] || fail "around a file of the user's: $(listing "$tmp/mine")"
grep -q -x "  $tmp/mine/share/tallyrig/timer_alarm" "$tmp/said" && [ "$(grep -c "^  " "$tmp/said")" -eq 1 ] ||
  fail "said: $(cat "$tmp/said")"

# A staged install, DESTDIR relative to where it ran: the stage is emptied, the real prefix's
# files of the same names stay. Installs into the same prefix staged and not are apart.
mkdir -p "$tmp/system/bin" "$tmp/run"
echo real >"$tmp/system/bin/tallyrig"
(cd "$tmp/run" && export DESTDIR=stage && install_into "$tmp/system")
[ -f "$tmp/run/stage$tmp/system/bin/tallyrig" ] || fail "nothing was staged"
[ "$(ls "$build/installs" | wc -l)" -eq 1 ] || fail "records: $(ls "$build/installs")"
uninstall "-DPREFIX=$tmp/system"
said "Uninstalled from $tmp/system (staged in $tmp/run/stage): 7 files and 16 folders removed"
[ ! -e "$tmp/run/stage" ] || fail "left in the stage: $(find "$tmp/run/stage")"
[ "$(cat "$tmp/system/bin/tallyrig")" = real ] || fail "the real prefix's program was removed"

# A build folder from before the records: its last install, in install_folders.txt and the
# manifest, is removed too.
install_into "$tmp/old"
rm -r "$build/installs"
printf '%s\n' "destdir:" "root:$tmp/old" "$tmp/old" "$tmp/old/lib/tallyrig" "$tmp/old/share/tallyrig" >"$build/install_folders.txt"
uninstall
[ ! -e "$tmp/old" ] && [ ! -e "$build/install_folders.txt" ] || fail "left of an install recorded the old way: $(find "$tmp/old" "$build")"
echo ok
