#!/bin/sh
# The figures of `make bench`: the size of VORNI040.EXE and the memory that
# the command interpreter and the main program get from it (measured in
# DOSBox, tools/bench_memory.py). VORNI_DOS_BUILD and VORNI_BENCH_DIR point
# elsewhere than build/dos and build/bench when given.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
dos_build="${VORNI_DOS_BUILD:-$top/build/dos}"
work="${VORNI_BENCH_DIR:-$top/build/bench}"
for f in VORNI040.EXE MAINPROB.EXE CMDPROBE.EXE; do
    [ -f "$dos_build/$f" ] || { echo "missing $dos_build/$f: run make dos first"; exit 1; }
done
python3 "$top/tools/bench_memory.py" "$dos_build" "$work"
# The same figures on DOSBox-X and on FreeDOS in qemu (the scenario runner's engines).
python3 "$top/tools/bench_engines.py" "$dos_build" "$work/engines"
