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
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
from engine_dosbox import DosboxEngine  # noqa: E402
from real_program import batch_file  # noqa: E402
from scenario import Setup  # noqa: E402

build, work = Path(sys.argv[1]), Path(sys.argv[2])
c, d = work / "c", work / "d"
shutil.rmtree(work, ignore_errors=True)
for drive in (c, d):
    drive.mkdir(parents=True)
(c / "KEYCOST.EXE").write_bytes((build / "KEYCOST.EXE").read_bytes())
(d / "RUN.BAT").write_bytes(batch_file(["@echo off", "C:", "C:\\KEYCOST.EXE"]))
played = DosboxEngine(build / "KEYCOST.EXE").play_drives(Setup(), c, d, work, 120)
if played.problem:
    sys.exit(f"bench_keyboard: {played.problem}")
counts = {}
for line in (c / "KEYCOST.TXT").read_text().splitlines():
    name, first, second = line.split()
    if name == "keyboard-stack":
        stack_depth, stack_size = int(first, 16), int(second, 16)
    elif name != "keyboard-stack-open":
        counts[name] = int(second, 16)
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
print(
    f"| keyboard watch: deepest use of its own stack over the {len(counts)} kinds "
    f"| {stack_depth} bytes | the stack: {stack_size} bytes | {stack_depth / stack_size:.2f} |"
)
