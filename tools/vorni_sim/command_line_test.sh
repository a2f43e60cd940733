#!/bin/sh
# One vorni-sim command line: the exit code it must end with and a text its
# output must hold.
# usage: command_line_test.sh VORNI_SIM EXIT TEXT ARG...
set -u
sim=$1 want_exit=$2 want_text=$3
shift 3
out=$("$sim" "$@" 2>&1)
got=$?
if [ "$got" -ne "$want_exit" ] || ! printf '%s\n' "$out" | grep -qF -- "$want_text"; then
    echo "FAILED: vorni-sim $* gave exit $got (wanted $want_exit and '$want_text'):"
    printf '%s\n' "$out"
    exit 1
fi
