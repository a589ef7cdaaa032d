#!/bin/sh
# Installs the Debian packages the build needs, when any of them is missing.
# Usage: install-deps.sh [extra-package...]
set -e
packages="g++ cmake make pkg-config libgtest-dev libvterm-dev less vim-tiny nano util-linux $*"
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
