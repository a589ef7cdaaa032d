#!/bin/sh
# Installs the Debian packages a task needs, when any of them is missing.
# Usage: install-deps.sh [set-or-package...], where a set is one of the lists below and any
# other word is one more package; with no word at all, the build set.
set -e

# The program: the compiler and the build tools.
build_packages="g++ cmake make pkg-config"
# The tests: GoogleTest, libvterm, the editors, viewers and terminal tools the tests start
# (GNU screen among them), the terminfo entries of direct-colour terminals, and the C library's
# locale sources (the Unicode data the committed width table is checked against, and
# localedef's input); DOSBox, nasm for the DOS programs the tests run in it, and a virtual X
# display for DOSBox's window.
test_packages="libgtest-dev libvterm-dev less vim-tiny nano util-linux ncurses-term screen locales dosbox nasm xvfb xauth"
# The Debian package and its check.
package_packages="dpkg-dev file fakeroot lintian mandoc"
# The fuzz targets: clang, whose libFuzzer runtime fuzz/run.sh finds and completes.
fuzz_packages="clang"

[ $# -eq 0 ] && set -- build
packages=""
for word in "$@"; do
  case "$word" in
    build) packages="$packages $build_packages" ;;
    test) packages="$packages $test_packages" ;;
    package) packages="$packages $package_packages" ;;
    fuzz) packages="$packages $fuzz_packages" ;;
    *) packages="$packages $word" ;;
  esac
done

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y --no-install-recommends $missing || {
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends $missing
}
