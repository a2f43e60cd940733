#!/bin/sh
# Installs the Debian packages the build and the tests need: as root it runs
# apt-get (update once, then install what is missing); otherwise it prints
# the one apt-get line to run and fails.
set -eu
packages="cmake ninja-build g++ g++-multilib clang libclang-rt-14-dev clang-19 libclang-rt-19-dev googletest libgtest-dev
libbenchmark-dev libpng-dev python3 dosbox xvfb xdotool imagemagick console-setup-linux
mtools qemu-system-x86 patch black flake8"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q $missing
else
    echo "Missing Debian packages. Run:"
    echo "  sudo apt-get update && sudo apt-get install -y$missing"
    exit 1
fi
