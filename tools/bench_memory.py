#!/usr/bin/env python3
"""Memory figures of VORNI040.EXE, measured in DOSBox with the stand-in
programs of tests/dos: the memory the command interpreter gets while the
program waits for a command, and the memory the main program gets after the
hand-off, each against the same program started straight from the DOS
prompt. A figure is the largest size the program's own block can take
(INT 21h AH=4Ah with BX=FFFFh), in paragraphs of 16 bytes. Prints rows of
the make bench table: figure | value | against | ratio.

Usage: bench_memory.py DOS_BUILD_DIR WORK_DIR"""
import re
import shutil
import subprocess
import sys
from pathlib import Path

from dosbox_batch import headless_environment, write_batch_run

build, work = Path(sys.argv[1]), Path(sys.argv[2])
top = Path(__file__).resolve().parents[1]
c, d = work / "c", work / "d"
shutil.rmtree(work, ignore_errors=True)
shutil.copytree(top / "tests" / "sample-suite", c)
d.mkdir(parents=True)
shutil.copy(build / "VORNI040.EXE", c / "SUITE" / "VORNI040.EXE")
shutil.copy(build / "MAINPROB.EXE", c / "SUITE" / "TOVRIKAN.EXE")
shutil.copy(build / "CMDPROBE.EXE", c / "CMDPROBE.EXE")

batch = [
    "@echo off",
    # Straight from the prompt: the interpreter stand-in and the main program.
    "set PROBE_LOG=D:\\CMDDIREC.TXT",
    "C:\\CMDPROBE.EXE /C rem",
    "set PROBE_LOG=D:\\MAINDIRE.TXT",
    "C:\\SUITE\\TOVRIKAN.EXE",
    # Through the upgrade program.
    "set PROBE_LOG=",
    "set COMSPEC=C:\\CMDPROBE.EXE",
    "set PROBE_COMSPEC=Z:\\COMMAND.COM",
    "cd \\SUITE",
    "VORNI040.EXE > D:\\OUT.TXT",
]
conf = write_batch_run(work, c, d, batch)
env = headless_environment()
subprocess.run(
    ["dosbox", "-conf", str(conf)],
    env=env,
    timeout=120,
    stdout=subprocess.DEVNULL,
    stderr=subprocess.DEVNULL,
)


def free_values(path):
    return [int(v, 16) for v in re.findall(rb"free=([0-9A-F]{4})", path.read_bytes())]


def kb(paragraphs):
    return f"{paragraphs:#06x} paragraphs ({paragraphs * 16 / 1024:.1f} KB)"


while_waiting = free_values(c / "CMDPROBE.TXT")
direct_interpreter = free_values(d / "CMDDIREC.TXT")[0]
after_hand_off = free_values(c / "MAINPROB.TXT")[0]
direct_main = free_values(d / "MAINDIRE.TXT")[0]
size = (build / "VORNI040.EXE").stat().st_size
budget = 16384
print(
    f"| VORNI040.EXE | {size:,} bytes ({size / 1024:.1f} KB) | the budget: {budget:,} bytes"
    f" | {size / budget:.3f} |"
)
print(
    f"| memory for the command interpreter while a command runs, DOSBox | {kb(min(while_waiting))}"
    f" (least of {len(while_waiting)} commands; the program holds"
    f" {(direct_interpreter - min(while_waiting)) * 16 / 1024:.1f} KB)"
    f" | started from the prompt: {kb(direct_interpreter)}"
    f" | {min(while_waiting) / direct_interpreter:.3f} |"
)
print(
    f"| memory left to the main program after the hand-off, DOSBox | {kb(after_hand_off)}"
    f" | started from the prompt: {kb(direct_main)} | {after_hand_off / direct_main:.3f} |"
)
