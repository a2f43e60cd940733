#!/usr/bin/env python3
"""Memory figures of VORNI040.EXE on DOSBox-X and on FreeDOS in qemu (the
scenario runner's engines), beside those that bench_memory.py takes in
DOSBox: the memory the command interpreter gets while the program waits for
a command, and the memory the main program gets after the hand-off, each
against the same stand-in started straight from that engine's prompt. A
figure is the largest size the stand-in's own block can take (INT 21h
AH=4Ah with BX=FFFFh), in paragraphs of 16 bytes.

Usage: bench_engines.py DOS_BUILD_DIR WORK_DIR
An engine that cannot run here (no Node package, no FreeDOS floppy) is
named with its reason and left out."""
import re
import shutil
import sys
from pathlib import Path
from types import SimpleNamespace

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import engine_dosboxx  # noqa: E402
import engine_freedos  # noqa: E402

TIMEOUT_S = 120


def batch(interpreter: str) -> str:
    lines = [
        "@echo off",
        # Straight from the prompt: the interpreter stand-in and the main program.
        "set PROBE_LOG=D:\\CMDDIREC.TXT",
        "C:\\CMDPROBE.EXE /C rem",
        "set PROBE_LOG=D:\\MAINDIRE.TXT",
        "C:\\SUITE\\TOVRIKAN.EXE",
        # Through the upgrade program, the stand-in passing each line on to the
        # engine's own interpreter.
        "set PROBE_LOG=",
        "set COMSPEC=C:\\CMDPROBE.EXE",
        f"set PROBE_COMSPEC={interpreter}",
        "C:",
        "cd \\SUITE",
        "VORNI040.EXE>D:\\OUT.TXT",
        "echo done>D:\\EXIT.TXT",
    ]
    return "\r\n".join(lines) + "\r\n"


def free_values(path: Path) -> list[int]:
    return [int(v, 16) for v in re.findall(rb"free=([0-9A-F]{4})", path.read_bytes())]


def kb(paragraphs: int) -> str:
    return f"{paragraphs:#06x} paragraphs ({paragraphs * 16 / 1024:.1f} KB)"


def measure(engine, interpreter: str, build: Path, work: Path) -> list[str]:
    c, d = work / "c", work / "d"
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(TOP / "tests" / "sample-suite", c)
    d.mkdir(parents=True)
    shutil.copy(build / "VORNI040.EXE", c / "SUITE" / "VORNI040.EXE")
    shutil.copy(build / "MAINPROB.EXE", c / "SUITE" / "TOVRIKAN.EXE")
    shutil.copy(build / "CMDPROBE.EXE", c / "CMDPROBE.EXE")
    (d / "RUN.BAT").write_bytes(batch(interpreter).encode("ascii"))
    setup = SimpleNamespace(env={}, dos_version=None, read_only=[])
    problem, log = engine.play_drives(setup, c, d, work, TIMEOUT_S)
    if problem:
        return [f"no figures: {problem}"]
    try:
        while_waiting = free_values(c / "CMDPROBE.TXT")
        direct_interpreter = free_values(d / "CMDDIREC.TXT")[0]
        after_hand_off = free_values(c / "MAINPROB.TXT")[0]
        direct_main = free_values(d / "MAINDIRE.TXT")[0]
    except (OSError, IndexError) as error:
        return [f"no figures: a stand-in left no record ({error}); see {work}"]
    return [
        f"command interpreter while the program waits: {kb(min(while_waiting))} at the least,"
        f" {kb(max(while_waiting))} at the most over {len(while_waiting)} commands",
        f"command interpreter started from the prompt: {kb(direct_interpreter)}"
        f" ({(direct_interpreter - min(while_waiting)) * 16 / 1024:.1f} KB more)",
        f"main program after the hand-off:             {kb(after_hand_off)}",
        f"main program started from the prompt:        {kb(direct_main)}"
        f" ({after_hand_off - direct_main:+d} paragraphs after the hand-off)",
    ]


def main() -> int:
    build, work = Path(sys.argv[1]), Path(sys.argv[2])
    exe = build / "VORNI040.EXE"
    engines = [
        ("DOSBox-X", engine_dosboxx.DosboxXEngine(exe), "Z:\\COMMAND.COM"),
        ("FreeDOS in qemu", engine_freedos.FreedosEngine(exe), "A:\\COMMAND.COM"),
    ]
    for title, engine, interpreter in engines:
        skip = getattr(engine, "skip_reason", lambda: None)()
        reason = skip or engine.problem()
        lines = (
            [f"left out: {reason}"]
            if reason
            else measure(engine, interpreter, build, work / engine.name)
        )
        print(f"{title}:")
        for line in lines:
            print(f"  {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
