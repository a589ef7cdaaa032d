#!/bin/sh
# Checks that `cmake --install` and the Debian package put a working Kestro, its manual page,
# changelog, copyright and the example configuration in place, that Debian's package checker
# finds no error and no warning, that mandoc finds none in the manual page, and that the package
# is reproducible: two copies of the sources built one after the other in directories of their
# own give the same .deb byte for byte. Needs a release build in build/ and the .deb built.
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
mandoc -Tlint -W warning "$stage/deb/usr/share/man/man1/kestro.1.gz" ||
  { echo "mandoc: the packaged manual page has warnings or errors"; exit 1; }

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

# Sources that are no git checkout (a release tarball) take their date from the changelog's
# newest entry: the manual page of such a copy carries that day.
mkdir "$stage/no-git"
tar -C "$root" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . |
  tar -C "$stage/no-git" -xf -
env -u SOURCE_DATE_EPOCH cmake -S "$stage/no-git" -B "$stage/no-git/build" >/dev/null
newest=$(sed -n 's/^ -- .*>  //p' "$root/changelog" | head -n 1)
expected=$(date -u -d "$newest" +%Y-%m-%d)
got=$(sed -n '1s/^\.TH KESTRO 1 \([^ ]*\) .*/\1/p' "$stage/no-git/build/package-files/kestro.1")
[ "$got" = "$expected" ] ||
  { echo "sources without git: manual page dated '$got', the changelog's entry $expected"; exit 1; }

# Two builds of the same sources, the second started when the first is done, in other
# directories, from copies made at other times: the last commit cloned when the sources are a
# git checkout, else the source tree copied. SOURCE_DATE_EPOCH is left out, so that the date
# the sources give is the one checked.
jobs=$(nproc 2>/dev/null || echo 2)
commit=""
if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
  commit=$(git -C "$root" rev-parse HEAD)
  [ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
    echo "package check: the two builds are of the last commit, without the changes not committed"
fi
build_copy() {
  if [ -n "$commit" ]; then
    git clone -q --no-checkout "$root" "$1"
    git -C "$1" checkout -q "$commit"
  else
    mkdir "$1"
    tar -C "$root" --exclude=./build --exclude='./build-*' -cf - . | tar -C "$1" -xf -
  fi
  env -u SOURCE_DATE_EPOCH cmake -S "$1" -B "$1/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  env -u SOURCE_DATE_EPOCH cmake --build "$1/build" -j "$jobs" >/dev/null
  (cd "$1/build" && env -u SOURCE_DATE_EPOCH cpack >/dev/null)
}
echo "package check: building the package twice to compare"
build_copy "$stage/first"
sleep 1
build_copy "$stage/second-copy"
first=$(ls "$stage"/first/build/kestro_*.deb)
second=$(ls "$stage"/second-copy/build/kestro_*.deb)
if ! cmp -s "$first" "$second"; then
  echo "package: two builds of the same sources differ"
  for build in first second-copy; do
    mkdir "$stage/$build/parts"
    (cd "$stage/$build/parts" && ar x "$stage"/$build/build/kestro_*.deb && tar -xzf data.tar.gz &&
      tar -tvzf data.tar.gz >listing && ar tv "$stage"/$build/build/kestro_*.deb >members)
  done
  diff "$stage/first/parts/members" "$stage/second-copy/parts/members" || true
  diff "$stage/first/parts/listing" "$stage/second-copy/parts/listing" || true
  diff -r -q -x listing -x members "$stage/first/parts" "$stage/second-copy/parts" || true
  exit 1
fi
echo "package check: install, .deb contents, lintian, mandoc, a run of the packaged program and two"
echo "builds giving the same package byte for byte are fine"
