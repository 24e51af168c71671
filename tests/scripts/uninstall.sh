#!/bin/sh
# The uninstall's rules (cmake/InstallFolders.cmake, cmake/Uninstall.cmake) on installs made up
# here the way `cmake --install` makes them: the folders are noted first, then the files are put
# in place and listed in the manifest without DESTDIR. A prefix the install made is gone
# afterwards; folders that were there before, and anything the install did not put there, stay;
# a staged install (DESTDIR) is removed from the stage, never from the real prefix.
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

# install PREFIX: notes the folders, puts the files in place (names with spaces, brackets and a
# semicolon, as a bundle's may have) and writes the manifest, as cmake --install does ($DESTDIR
# too, from the environment).
install_into() {
  prefix=$1
  "$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" -DTALLYRIG_BUILD_DIR="$build" \
    "-DTALLYRIG_INSTALL_DESTINATIONS=bin;lib/tallyrig;share/tallyrig;share/applications;share/icons/hicolor/48x48/apps" \
    "-DTALLYRIG_OWN_DESTINATIONS=lib/tallyrig;share/tallyrig" -P "$scripts/InstallFolders.cmake" ||
    fail "noting the folders of $prefix"
  root=${DESTDIR:-}$prefix
  : >"$build/install_manifest.txt"
  for f in bin/tallyrig lib/tallyrig/libtallyrig-media.so "share/tallyrig/Info.plist" \
    "share/tallyrig/timer_alarm/Timer alarm 1.mp3" "share/tallyrig/odd [1]/x;y.png" \
    share/applications/tallyrig.desktop share/icons/hicolor/48x48/apps/tallyrig.png; do
    mkdir -p "$(dirname "$root/$f")"
    echo x >"$root/$f"
    printf '%s\n' "$prefix/$f" >>"$build/install_manifest.txt"
  done
}
uninstall() {
  (cd / && "$cmake" -P "$build/uninstall.cmake") >"$tmp/said" 2>&1 || fail "the uninstall failed: $(cat "$tmp/said")"
}
listing() {
  (cd "$1" && find . | LC_ALL=C sort)
}

# A prefix the install made: nothing of it is left, nor the two lists.
install_into "$tmp/fresh/usr"
uninstall
[ ! -e "$tmp/fresh" ] || fail "left in a new prefix: $(find "$tmp/fresh")"
[ ! -e "$build/install_manifest.txt" ] && [ ! -e "$build/install_folders.txt" ] || fail "the lists stayed"
grep -q "Uninstalled: 7 files and 14 folders removed" "$tmp/said" || fail "said: $(cat "$tmp/said")"
uninstall
grep -q "Nothing to remove" "$tmp/said" || fail "a second uninstall said: $(cat "$tmp/said")"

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
# files of the same names stay.
mkdir -p "$tmp/system/bin" "$tmp/run"
echo real >"$tmp/system/bin/tallyrig"
(cd "$tmp/run" && export DESTDIR=stage && install_into "$tmp/system")
[ -f "$tmp/run/stage$tmp/system/bin/tallyrig" ] || fail "nothing was staged"
uninstall
[ ! -e "$tmp/run/stage" ] || fail "left in the stage: $(find "$tmp/run/stage")"
[ "$(cat "$tmp/system/bin/tallyrig")" = real ] || fail "the real prefix's program was removed"
echo ok
