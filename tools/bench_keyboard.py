#!/usr/bin/env python3
"""The keyboard watch's cost in DOSBox: the instructions its handler runs for
one keyboard byte, counted with the trap flag by KEYCOST.EXE
(tests/dos/key_cost.cpp) for eight kinds of byte. Against the room a BIOS
leaves it: when the watch hooks INT 09h itself it reads port 60h and passes
the interrupt on to the BIOS, which reads it again, and DOSBox 0.74 puts the
next byte of a key there 0.3 ms after a read, 900 instructions at its
default 3000 cycles a millisecond. Prints rows of the make bench table.

Usage: bench_keyboard.py DOS_BUILD_DIR WORK_DIR"""
import shutil
import subprocess
import sys
from pathlib import Path

from dosbox_batch import headless_environment, write_batch_run

build, work = Path(sys.argv[1]), Path(sys.argv[2])
c, d = work / "c", work / "d"
shutil.rmtree(work, ignore_errors=True)
c.mkdir(parents=True)
d.mkdir()
shutil.copy(build / "KEYCOST.EXE", c / "KEYCOST.EXE")
conf = write_batch_run(work, c, d, ["@echo off", "C:\\KEYCOST.EXE"])
subprocess.run(
    ["dosbox", "-conf", str(conf)],
    env=headless_environment(),
    timeout=120,
    stdout=subprocess.DEVNULL,
    stderr=subprocess.DEVNULL,
)
counts = {}
for line in (c / "KEYCOST.TXT").read_text().splitlines():
    name, _, count = line.split()
    counts[name] = int(count, 16)
most = max(counts, key=counts.get)
room = 900
print(
    f"| keyboard watch: instructions for one byte, the most of {len(counts)} kinds ({most}) "
    f"| {counts[most]} | DOSBox's 0.3 ms between two bytes at 3000 cycles/ms: {room} "
    f"| {counts[most] / room:.2f} |"
)
print(
    f"| keyboard watch: instructions for a prefix byte (E0h), which only goes on "
    f"| {counts['prefix-e0']} | the same {room} | {counts['prefix-e0'] / room:.2f} |"
)
