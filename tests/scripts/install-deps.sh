#!/bin/sh
# scripts/install-deps against a package database of stand-ins: it asks dpkg-query once for every
# package, however many it needs, and installs exactly those not installed: unknown to the
# database, or removed with their settings kept. One installed beside a removed copy for another
# architecture, and one held at its installed version, are not missing.
# usage: install-deps.sh INSTALL_DEPS
set -u
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
mkdir "$tmp/bin"
export FAKE_DPKG=$tmp
# dpkg-query -W -f=FORMAT PACKAGE...: FORMAT filled in for each line of $FAKE_DPKG/db (NAME WANT
# STATUS) that names a package asked for; "no packages found" on stderr and status 1 for one the
# database does not know.
cat >"$tmp/bin/dpkg-query" <<'EOF'
#!/bin/sh
printf '%s\n' "$*" >>"$FAKE_DPKG/queries"
format=
status=0
for a in "$@"; do
  case $a in
    -W) ;;
    -f=*) format=${a#-f=} ;;
    *)
      grep -q "^$a " "$FAKE_DPKG/db" || {
        echo "dpkg-query: no packages found matching $a" >&2
        status=1
      }
      grep "^$a " "$FAKE_DPKG/db" | while read -r name want state; do
        line=$(printf '%s' "$format" | sed -e "s/\${Package}/$name/g" -e "s/\${db:Status-Status}/$state/g" \
          -e "s/\${Status}/$want ok $state/g")
        printf '%b' "$line"
      done
      ;;
  esac
done
exit $status
EOF
printf '#!/bin/sh\necho "$*" >>"$FAKE_DPKG/apt"\n' >"$tmp/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$tmp/bin/sudo"
chmod +x "$tmp/bin/dpkg-query" "$tmp/bin/apt-get" "$tmp/bin/sudo"

# Every package the script names, installed: its own lists, read from the script.
lists=$(sed -n -e '/^RUN=(/,/^)/p' -e '/^TEST=(/,/^)/p' "$script" | grep -v -e '=(' -e '^)')
# shellcheck disable=SC2086
set -- $lists
[ $# -gt 30 ] || fail "the script's lists of packages were not found: $*"
for p in $lists; do
  echo "$p install installed"
done >"$tmp/all-installed"

deps() {
  : >"$tmp/queries"
  : >"$tmp/apt"
  PATH="$tmp/bin:$PATH" bash "$script" "$@" >"$tmp/out" 2>"$tmp/err" || fail "install-deps $*: status $?: $(cat "$tmp/err")"
  [ "$(wc -l <"$tmp/queries")" -eq 1 ] || fail "install-deps $*: asked the database $(wc -l <"$tmp/queries") times"
}

# All there: one question, nothing installed, nothing said.
cp "$tmp/all-installed" "$tmp/db"
deps --test
[ ! -s "$tmp/apt" ] && [ ! -s "$tmp/out" ] && [ ! -s "$tmp/err" ] || fail "with all installed: $(cat "$tmp/apt" "$tmp/out" "$tmp/err")"

# cmake unknown, git removed with its settings kept, libgl-dev installed beside a removed copy
# for another architecture, fonts-dseg held, xvfb (for the tests only) purged.
grep -v -e '^cmake ' -e '^git ' -e '^libgl-dev ' -e '^fonts-dseg ' -e '^xvfb ' "$tmp/all-installed" >"$tmp/db"
printf '%s\n' 'git deinstall config-files' 'libgl-dev install installed' 'libgl-dev deinstall not-installed' \
  'fonts-dseg hold installed' 'xvfb purge not-installed' >>"$tmp/db"
deps
grep -q "install -y --no-install-recommends cmake git$" "$tmp/apt" || fail "installed: $(cat "$tmp/apt")"
deps --test
grep -q "install -y --no-install-recommends cmake git xvfb$" "$tmp/apt" || fail "--test installed: $(cat "$tmp/apt")"
grep -q -x "Installing: cmake git xvfb" "$tmp/out" || fail "said: $(cat "$tmp/out")"
echo ok
