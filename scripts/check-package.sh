#!/bin/sh
# Checks that `cmake --install` and the Debian package put a working Kestro, its man page and
# the example configuration in place. Needs a release build in build/ and the .deb built.
set -eu
cd "$(dirname "$0")/.."
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install build --prefix "$stage/usr" >/dev/null
for f in usr/bin/kestro usr/share/man/man1/kestro.1 usr/share/doc/kestro/examples/VORLIX.TXT; do
  test -f "$stage/$f" || { echo "cmake --install: $f missing"; exit 1; }
done

deb=$(ls build/kestro_*.deb | head -n 1)
dpkg-deb -x "$deb" "$stage/deb"
for f in usr/bin/kestro usr/share/man/man1/kestro.1 usr/share/doc/kestro/examples/VORLIX.TXT; do
  test -f "$stage/deb/$f" || { echo "package: $f missing"; exit 1; }
done

# The packaged program runs: the main screen comes up and X ends it with exit code 0.
mkdir "$stage/package-dir"
cp "$stage/deb/usr/share/doc/kestro/examples/VORLIX.TXT" "$stage/package-dir/vorlix.cnf"
cd "$stage/package-dir"
status=0
(sleep 1; printf x) | TERM=xterm timeout 20 script -qec "$stage/deb/usr/bin/kestro" /dev/null \
  >"$stage/screen.txt" || status=$?
if [ "$status" -ne 0 ]; then echo "packaged kestro ended with status $status"; exit 1; fi
grep -q -- "-eXit" "$stage/screen.txt" || { echo "packaged kestro showed no main screen"; exit 1; }
echo "package check: install, .deb contents and a run of the packaged program are fine"
