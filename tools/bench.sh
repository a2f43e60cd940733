#!/bin/sh
# The figures of `make bench`, one table: the size of VORNI040.EXE and the
# memory that the command interpreter and the main program get from it on
# DOSBox, DOSBox-X and FreeDOS (tools/bench_memory.py), set_parameter's
# throughput on the simulated PC (tools/bench_set_parameter.py), the rewrite
# of a 1 MB parameter file counted on FreeDOS against a copy of it through a
# 512-byte buffer, FreeCOM's COPY and a 32 KB read (tools/bench_rewrite.py),
# the program's own part of that rewrite from an execution log, by function
# (tools/bench_rewrite_profile.py),
# the instructions the keyboard watch's handler
# runs for one byte (tools/bench_keyboard.py) and the sample run counted in
# cycles and instructions, stretch by stretch (tools/bench_counted.py); then
# where a main program stops fitting through the hand-off against a direct
# start.
# VORNI_DOS_BUILD, VORNI_HOST_BUILD and VORNI_BENCH_DIR point elsewhere than
# build/dos, build/host and build/bench when given.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
dos_build="${VORNI_DOS_BUILD:-$top/build/dos}"
host_build="${VORNI_HOST_BUILD:-$top/build/host}"
work="${VORNI_BENCH_DIR:-$top/build/bench}"
for f in VORNI040.EXE MAINPROB.EXE CMDPROBE.EXE TIMEPROB.EXE KEYCOST.EXE COPYPROB.EXE REWRITE.EXE; do
    [ -f "$dos_build/$f" ] || { echo "missing $dos_build/$f: run make dos first"; exit 1; }
done
[ -x "$host_build/bench/vorni_bench" ] || { echo "missing $host_build/bench/vorni_bench: run make host first"; exit 1; }
echo "| figure | value | against | ratio |"
echo "|---|---|---|---|"
python3 "$top/tools/bench_memory.py" "$dos_build" "$work"
python3 "$top/tools/bench_set_parameter.py" "$host_build/bench/vorni_bench"
python3 "$top/tools/bench_rewrite.py" "$dos_build" "$work/rewrite"
python3 "$top/tools/bench_rewrite_profile.py" "$dos_build" "$work/rewrite_profile"
python3 "$top/tools/bench_keyboard.py" "$dos_build" "$work/keyboard"
python3 "$top/tools/bench_counted.py" "$dos_build" "$work/counted"
echo
# Where the main program stops fitting, a direct start against the hand-off,
# in a block of a known size on each engine (the DOS test's own lines).
for engine in dosbox dosboxx freedos; do
    python3 "$top/tests/dos/run_hand_off_fit.py" "$engine" "$dos_build" || true
done
