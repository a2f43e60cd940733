#!/bin/sh
# Installs the npm packages of the DOSBox-X engine (tests/engines/dosboxx) with
# `npm ci` from its committed package-lock.json when they are missing. Node and
# npm come from Debian's nodejs and npm packages: as root this installs them
# when absent; otherwise it prints the apt-get line to run and fails.
set -eu
engine="$(dirname "$0")/../tests/engines/dosboxx"
[ -d "$engine/node_modules/emulators" ] && exit 0
missing=""
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"
if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Run:"
        echo "  sudo apt-get update && sudo apt-get install -y$missing"
        exit 1
    fi
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q $missing
fi
cd "$engine"
npm ci --no-audit --no-fund --loglevel=error
