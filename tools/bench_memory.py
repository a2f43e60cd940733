#!/usr/bin/env python3
"""Memory figures of VORNI040.EXE on each DOS engine of the scenario runner
(DOSBox, DOSBox-X, FreeDOS in qemu), measured with the stand-in programs of
tests/dos: the memory the command interpreter gets while the program waits
for a command, and the memory the main program gets after the hand-off,
each against the same stand-in started straight from that engine's prompt.
A figure is the largest size the stand-in's own block can take (INT 21h
AH=4Ah with BX=FFFFh), in paragraphs of 16 bytes. Prints rows of the make
bench table: figure | value | against | ratio; an engine that cannot run
here (no Node package, no FreeDOS floppy) gets a row with its reason.

Usage: bench_memory.py DOS_BUILD_DIR WORK_DIR"""
import re
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
from dos_engines import DOS_ENGINES  # noqa: E402
from real_program import EXIT_FILE, batch_file  # noqa: E402
from scenario import Setup  # noqa: E402
from suite_drives import suite_drives  # noqa: E402

TIMEOUT_S = 120
HELD_BUDGET_BYTES = 20480
TITLES = {"dosbox": "DOSBox", "dosboxx": "DOSBox-X", "freedos": "FreeDOS in qemu"}

BATCH = [
    "@echo off",
    # Straight from the prompt: the interpreter stand-in and the main program.
    "set PROBE_LOG=D:\\CMDDIREC.TXT",
    "C:\\CMDPROBE.EXE /C rem",
    "set PROBE_LOG=D:\\MAINDIRE.TXT",
    "C:\\SUITE\\TOVRIKAN.EXE",
    # Through the upgrade program, the stand-in passing each line on to the
    # engine's own interpreter.
    "set PROBE_LOG=",
    "set PROBE_COMSPEC=%COMSPEC%",
    "set COMSPEC=C:\\CMDPROBE.EXE",
    "C:",
    "cd \\SUITE",
    "VORNI040.EXE>D:\\OUT.TXT",
    # The end of the run for DOSBox-X, which writes the drives back then.
    f"echo done>D:\\{EXIT_FILE}",
]


def free_values(path: Path) -> list[int]:
    return [int(v, 16) for v in re.findall(rb"free=([0-9A-F]{4})", path.read_bytes())]


def kb(paragraphs: int) -> str:
    return f"{paragraphs:#06x} paragraphs ({paragraphs * 16 / 1024:.1f} KB)"


def measure(engine, build: Path, work: Path) -> list[str]:
    """The engine's rows."""
    title = TITLES[engine.name]
    reason = engine.skip_reason() or engine.problem()
    if reason:
        return [f"| memory figures, {title} | left out: {reason} | | |"]
    c, d = suite_drives(
        work,
        {
            "C:\\SUITE\\VORNI040.EXE": build / "VORNI040.EXE",
            "C:\\SUITE\\TOVRIKAN.EXE": build / "MAINPROB.EXE",
            "C:\\CMDPROBE.EXE": build / "CMDPROBE.EXE",
            "D:\\RUN.BAT": batch_file(BATCH),
        },
    )
    played = engine.play_drives(Setup(), c, d, work, TIMEOUT_S)
    try:
        if played.problem:
            raise OSError(played.problem)
        while_waiting = free_values(c / "CMDPROBE.TXT")
        direct_interpreter = free_values(d / "CMDDIREC.TXT")[0]
        after_hand_off = free_values(c / "MAINPROB.TXT")[0]
        direct_main = free_values(d / "MAINDIRE.TXT")[0]
    except (OSError, IndexError) as error:
        return [f"| memory figures, {title} | none: {error}; see {work} | | |"]
    least = min(while_waiting)
    held = (direct_interpreter - least) * 16
    return [
        f"| memory for the command interpreter while a command runs, {title} | {kb(least)}"
        f" (least of {len(while_waiting)} commands, most {max(while_waiting):#06x};"
        f" the program holds {(direct_interpreter - least) * 16 / 1024:.1f} KB)"
        f" | started from the prompt: {kb(direct_interpreter)}"
        f" | {least / direct_interpreter:.3f} |",
        f"| memory held from the command interpreter while a command runs, {title} | {held:,} bytes"
        f" | the budget: {HELD_BUDGET_BYTES:,} bytes | {held / HELD_BUDGET_BYTES:.3f} |",
        f"| memory left to the main program after the hand-off, {title} | {kb(after_hand_off)}"
        f" | started from the prompt: {kb(direct_main)} | {after_hand_off / direct_main:.3f} |",
    ]


def main() -> int:
    build, work = Path(sys.argv[1]), Path(sys.argv[2])
    size = (build / "VORNI040.EXE").stat().st_size
    budget = 16384
    print(
        f"| VORNI040.EXE | {size:,} bytes ({size / 1024:.1f} KB) | the budget: {budget:,} bytes"
        f" | {size / budget:.3f} |"
    )
    for name, engine_class in DOS_ENGINES.items():
        for row in measure(engine_class(build / "VORNI040.EXE"), build, work / name):
            print(row)
    return 0


if __name__ == "__main__":
    sys.exit(main())
