#!/bin/sh
# Checks that `cmake --install` and the Debian package put a working Kestro, its manual page,
# changelog, copyright and the example configuration in place, and that Debian's package
# checker finds no error and no warning. Needs a release build in build/ and the .deb built.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
files="usr/bin/kestro usr/share/man/man1/kestro.1.gz usr/share/doc/kestro/changelog.gz
  usr/share/doc/kestro/copyright usr/share/doc/kestro/examples/VORLIX.TXT"

cmake --install build --prefix "$stage/usr" >/dev/null
for f in $files; do
  test -f "$stage/$f" || { echo "cmake --install: $f missing"; exit 1; }
done

# The newest package, when older versions' packages are still in build/.
deb=$(ls -t build/kestro_*.deb | head -n 1)
dpkg-deb -x "$deb" "$stage/deb"
for f in $files; do
  test -f "$stage/deb/$f" || { echo "package: $f missing"; exit 1; }
done

if ! lintian --pedantic --fail-on error,warning "$deb"; then
  echo "lintian: $deb has errors or warnings"
  exit 1
fi

version=$(dpkg-deb -f "$deb" Version)
got=$("$stage/deb/usr/bin/kestro" --version)
[ "$got" = "kestro $version" ] || { echo "packaged kestro --version: '$got', package $version"; exit 1; }
man -l "$stage/deb/usr/share/man/man1/kestro.1.gz" >/dev/null 2>&1 ||
  { echo "the packaged manual page does not format"; exit 1; }

# The packaged program runs: the main screen comes up and X ends it with exit code 0. The key is
# sent once the screen shows its menu bar, however long the start takes.
mkdir "$stage/package-dir"
cp "$stage/deb/usr/share/doc/kestro/examples/VORLIX.TXT" "$stage/package-dir/vorlix.cnf"
cd "$stage/package-dir"
mkfifo "$stage/keys"
status=0
TERM=xterm timeout 20 script -qec "$stage/deb/usr/bin/kestro" /dev/null <"$stage/keys" \
  >"$stage/screen.txt" &
runner=$!
exec 3>"$stage/keys"
waited=0
until grep -q -- "-eXit" "$stage/screen.txt" || [ "$waited" -ge 150 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
printf x >&3
exec 3>&-
wait "$runner" || status=$?
cd "$root"
grep -q -- "-eXit" "$stage/screen.txt" || { echo "packaged kestro showed no main screen"; exit 1; }
if [ "$status" -ne 0 ]; then echo "packaged kestro ended with status $status"; exit 1; fi
echo "package check: install, .deb contents, lintian and a run of the packaged program are fine"
