"""Counted runs: the sample suite's whole upgrade on a DOS engine whose
time-stamp counter counts the guest's work (DOSBox with fixed cycles, qemu
with -icount; engine_dosbox.cpu_section, engine_freedos.FreedosEngine), with
TIMEPROB.EXE (tests/dos/time_probe.cpp) marking the moments: once from the
batch file right before VORNI040.EXE, around every command as the command
interpreter, and as the main program the hand-off starts. Any change to the
program can be measured in cycles or instructions between two marks.

    stamps = sample_run(engine, dos_build, work)           # [Stamp, ...]
    stamps = sample_run(engine, dos_build, work, big_file) # another STELMIDA.DAT
"""
import re
import sys
from dataclasses import dataclass
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
from real_program import batch_file  # noqa: E402
from scenario import Setup  # noqa: E402
from suite_drives import suite_drives  # noqa: E402

TIMEOUT_S = 600
_LINE = re.compile(rb"^(mark|start|end)=\S+ tsc=([0-9A-F]{16})(?: tail=\[(.*)\])?$")


@dataclass
class Stamp:
    label: str  # "mark", "start" (of a command) or "end" (of one)
    count: int  # the time-stamp counter, in cycles or instructions
    tail: bytes = b""  # the command's tail, for "start"


def read_stamps(log: bytes, scale: int = 1) -> list[Stamp]:
    """The stamps of a TIMEPROB log, in order, the counter divided by scale
    (the engine's stamp_scale); a line of another form is an error."""
    stamps = []
    for line in log.split(b"\r\n"):
        if not line:
            continue
        found = _LINE.match(line)
        if not found:
            raise ValueError(f"not a TIMEPROB line: {line!r}")
        count = int(found.group(2), 16) // scale
        stamps.append(Stamp(found.group(1).decode(), count, found.group(3) or b""))
    return stamps


def sample_run(
    engine,
    build: Path,
    work: Path,
    parameter_file: bytes | None = None,
    interpreter: str = "Z:\\COMMAND.COM",
) -> list[Stamp]:
    """The sample suite's upgrade on engine (its play_drives), TIMEPROB as
    the command interpreter (passing each line on to `interpreter`) and as
    the main program; the stamps: a direct start of TIMEPROB from the batch
    file, the mark right before VORNI040.EXE, a start and an end for each
    command, the main program's mark."""
    files = {
        "C:\\SUITE\\VORNI040.EXE": build / "VORNI040.EXE",
        "C:\\SUITE\\TOVRIKAN.EXE": build / "TIMEPROB.EXE",
        "C:\\TIMEPROB.EXE": build / "TIMEPROB.EXE",
        "D:\\RUN.BAT": batch_file(
            [
                "@echo off",
                "set PROBE_LOG=D:\\STAMPS.TXT",
                f"set PROBE_COMSPEC={interpreter}",
                "C:",
                "cd \\SUITE",
                "C:\\TIMEPROB.EXE",
                "C:\\TIMEPROB.EXE",
                "set COMSPEC=C:\\TIMEPROB.EXE",
                "VORNI040.EXE>D:\\OUT.TXT",
            ]
        ),
    }
    if parameter_file is not None:
        files["C:\\SUITE\\_DAT\\STELMIDA.DAT"] = parameter_file
    c, d = suite_drives(work, files)
    played = engine.play_drives(Setup(), c, d, work, TIMEOUT_S)
    if played.problem:
        raise RuntimeError(f"{played.problem}\n{played.log}")
    return read_stamps((d / "STAMPS.TXT").read_bytes(), getattr(engine, "stamp_scale", 1))
