#!/usr/bin/env python3
"""What a program finds when VORNI040 starts it, against what the same DOS
gives it started straight from the batch file, on one DOS engine of the
scenario runner (dosbox, dosboxx or freedos).

The main program: the probe MAINPROB.EXE as C:\\SUITE\\TOVRIKAN.EXE is
started once directly and once through a whole upgrade of the sample suite
(restaged before each), with each command tail of TAILS. Both records must
be the same line for line: the tail, both control blocks and AX, the
environment and the program's name, the memory it got, the video mode, the
whole process header, the environment block, the 256 interrupt vectors and
the memory chain with the blocks' names.

A suite under a long path (LONG_BASE), started from C:\\ with the name
C:\\VORNI040.EXE, gives the main program a longer name than VORNI040's own,
which these engines' environment blocks still hold; HANDOFF.EXE (the
start-up, its environment block shrunk to what it holds, the hand-off) makes
the new environment a block of its own. Each record must hold the same tail,
blocks, environment bytes, name, vectors and video mode as a direct start;
the memory is a figure.

The commands: each line of LINES runs through run_command alone
(CMDLINES.EXE: the program's start-up, run_command, its close-down) with the
probe CMDPROBE.EXE as the command interpreter; its control blocks and AX must
be what the same DOS gives CMDPROBE.EXE started with the words after the
line's first word as its tail.

Each half (--half 1 or 2) plays every other tail, and the first the command
lines, the second the long path and the block of its own, so that the two
run side by side.

Usage: run_start_comparison.py ENGINE DOS_BUILD_DIR --half 1|2 [--keep DIR]
Exit status 0 when everything matched, 1 on a difference, 77 when the
engine cannot run here."""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path
from types import SimpleNamespace

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import engine_dosbox  # noqa: E402
import engine_dosboxx  # noqa: E402
import engine_freedos  # noqa: E402

ENGINES = {
    "dosbox": engine_dosbox.DosboxEngine,
    "dosboxx": engine_dosboxx.DosboxXEngine,
    "freedos": engine_freedos.FreedosEngine,
}
SKIPPED = 77
TIMEOUT_S = 600

# Zero to three words; drives that exist everywhere (C:, D:), on some engines
# only (A: and B: on FreeDOS's floppy, Z: on the DOSBoxes) or nowhere (Q:);
# words with ':' and '.', wildcards, blanks around and between.
TAILS = [
    "",
    " C:FOO",
    " A:",
    " Q:",
    " X.TXT",
    " FOO.",
    " FOO BAR",
    "   C:FOO   D:BAR  ",
    " Q:X.TXT C:Y.DAT",
    " C: Q:",
    " a b c",
    " C:X.TXT D:Y.DAT Q:Z",
    " *.* ?",
    " A: B:",
    " Z:FOO.BAR X",
]

# The same words after a command, and the upgrade's own last line.
LINES = ["del"] + ["copy" + tail for tail in TAILS[1:]] + ["del vorni*.*"]

# FreeCOM gives a program the blocks of its own stack, never written, when
# the kernel's parser refuses a drive (the parser returns before it fills the
# block, and FreeCOM then leaves the second word unparsed too): nothing to
# compare with.
UNDEFINED = {"freedos": re.compile(r"(^|\s)[QZ]:", re.IGNORECASE)}

LONG_BASE = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\"
# What a longer name may change: where the blocks lie and how large they are.
LAYOUT_KEYS = ("psp=", "environment_paragraphs=", "block=", "free=")
BLOCK_KEYS = ("fcb1=", "fcb2=", "ax=")

RESTAGE = [
    "copy D:\\STAGE\\VORNI040.EXE C:\\SUITE",
    "copy D:\\STAGE\\MORVAK02.* C:\\SUITE\\_TMP",
    "copy D:\\STAGE\\STELMIDA.DAT C:\\SUITE\\_DAT",
]


def records(path: Path, tag: str) -> list[list[str]]:
    """The records of a probe's log, each its lines; a record starts at the
    line that holds `tag`."""
    if not path.exists():
        return []
    found = []
    for line in path.read_text(encoding="latin-1").splitlines():
        if tag in line:
            found.append([])
        if found:
            found[-1].append(line)
    return found


def host_file(drive: Path, name: str) -> Path:
    return next((p for p in drive.iterdir() if p.name.upper() == name), drive / name)


def batch(tails: list[str], long_path: bool, lines: list[str]) -> str:
    text = ["@echo off", "C:", "cd \\SUITE"]
    for n, tail in enumerate(tails):
        text += [f"set PROBE_LOG=D:\\M{n:02d}.TXT", f"TOVRIKAN{tail}", *RESTAGE, f"VORNI040{tail}"]
    if long_path:
        text += [
            "cd \\",
            "set PROBE_LOG=D:\\LONG.TXT",
            f"{LONG_BASE}TOVRIKAN",
            "C:\\VORNI040",
            "set PROBE_LOG=D:\\APART.TXT",
            f"{LONG_BASE}TOVRIKAN {LONG_BASE}TOVRIKAN.EXE",
            f"C:\\HANDOFF {LONG_BASE}TOVRIKAN.EXE",
        ]
    text += ["set PROBE_COMSPEC=C:\\NOOP.EXE", "set COMSPEC=C:\\CMDPROBE.EXE"]
    for n, line in enumerate(lines):
        words = line.partition(" ")[2]
        text += [
            f"set PROBE_LOG=D:\\C{n:02d}.TXT",
            "C:\\CMDPROBE.EXE" + (" " + words if words else ""),
            f"C:\\CMDLINES.EXE {line}",
        ]
    text += ["set PROBE_LOG=", "echo done>D:\\EXIT.TXT"]
    return "\r\n".join(text) + "\r\n"


def differences(direct: list[str], started: list[str]) -> list[str]:
    """The lines of two records that differ, with their keys."""
    out = []
    for n in range(max(len(direct), len(started))):
        a = direct[n] if n < len(direct) else "(none)"
        b = started[n] if n < len(started) else "(none)"
        if a != b:
            out.append(f"direct {a[:160]}")
            out.append(f"hand-off {b[:160]}")
    return out


def compare(name: str, build: Path, half: int, keep: Path | None) -> int:
    engine = ENGINES[name](build / "VORNI040.EXE")
    skip = getattr(engine, "skip_reason", lambda: None)() or engine.problem()
    if skip:
        print(f"SKIP  {skip}")
        return SKIPPED
    undefined = UNDEFINED.get(name)
    defined_tails = [t for t in TAILS if not (undefined and undefined.search(t))]
    defined_lines = [line for line in LINES if not (undefined and undefined.search(line))]
    tails = defined_tails[half - 1 :: 2]
    long_path = half == 2
    lines = defined_lines if half == 1 else []
    with tempfile.TemporaryDirectory(prefix="vorni-starts-") as scratch:
        work = keep or Path(scratch)
        shutil.rmtree(work, ignore_errors=True)
        c, d = work / "c", work / "d"
        shutil.copytree(REPO / "tests" / "sample-suite", c)
        (d / "STAGE").mkdir(parents=True)
        shutil.copy(build / "VORNI040.EXE", d / "STAGE")
        for staged in ("MORVAK02.EXE", "MORVAK02.OBJ"):
            shutil.copy(c / "SUITE" / "_TMP" / staged, d / "STAGE")
        shutil.copy(c / "SUITE" / "_DAT" / "STELMIDA.DAT", d / "STAGE")
        shutil.copy(build / "MAINPROB.EXE", c / "SUITE" / "TOVRIKAN.EXE")
        for probe in ("CMDPROBE.EXE", "CMDLINES.EXE", "HANDOFF.EXE"):
            shutil.copy(build / probe, c / probe)
        long_base = c.joinpath(*LONG_BASE.strip("\\").split("\\")[1:])
        shutil.copytree(c / "SUITE", long_base)
        (long_base / "PATH.DAT").unlink()
        (c / "PATH.DAT").write_bytes(LONG_BASE.encode("ascii") + b"\r\n")
        shutil.copy(build / "VORNI040.EXE", c / "VORNI040.EXE")
        subprocess.run(
            [
                sys.executable,
                str(REPO / "tests/dos/make_stand_in.py"),
                "exe",
                "0",
                str(c / "NOOP.EXE"),
            ],
            check=True,
        )
        (d / "RUN.BAT").write_bytes(batch(tails, long_path, lines).encode("ascii"))
        setup = SimpleNamespace(env={"PROBE_MACHINE": "1"}, dos_version=None, read_only=[])
        problem, log = engine.play_drives(setup, c, d, work, TIMEOUT_S)
        if problem:
            print(f"FAIL  {name}: {problem}\n{log}")
            return 1

        failures = 0
        for n, tail in enumerate(tails):
            found = records(host_file(d, f"M{n:02d}.TXT"), "VORNI-STAND-IN:MAINPROB")
            if len(found) != 2:
                print(f"FAIL  main program, tail {tail!r}: {len(found)} of 2 records")
                failures += 1
                continue
            lines_differing = differences(*found)
            print(f"{'FAIL' if lines_differing else 'PASS'}  main program, tail {tail!r}")
            for line in lines_differing:
                print(f"      {line}")
            failures += bool(lines_differing)
        # HANDOFF.EXE's tail is the main program's path, a word whose second
        # block DOSBox 0.74 and FreeCOM parse from its middle (see the README).
        for log_name, what, left_out in (
            ("LONG.TXT", f"under {LONG_BASE}", LAYOUT_KEYS),
            ("APART.TXT", "with an environment block of its own", LAYOUT_KEYS + BLOCK_KEYS),
        )[: 2 if long_path else 0]:
            found = records(host_file(d, log_name), "VORNI-STAND-IN:MAINPROB")
            if len(found) != 2:
                print(f"FAIL  main program {what}: {len(found)} of 2 records")
                failures += 1
                continue
            kept = [[line for line in r if not line.startswith(left_out)] for r in found]
            lines_differing = differences(*kept)
            sizes = [
                [line for line in r if line.startswith(("free=", "environment_paragraphs="))]
                for r in found
            ]
            print(
                f"{'FAIL' if lines_differing else 'PASS'}  main program {what}:"
                f" direct {' '.join(sizes[0])}, hand-off {' '.join(sizes[1])}"
            )
            for line in lines_differing:
                print(f"      {line}")
            failures += bool(lines_differing)
        for n, line in enumerate(lines):
            found = records(host_file(d, f"C{n:02d}.TXT"), "tail=[")
            blocks = [[text for text in r if text.startswith(BLOCK_KEYS)] for r in found]
            if len(blocks) != 2:
                print(f"FAIL  command {line!r}: {len(blocks)} of 2 records")
                failures += 1
                continue
            lines_differing = differences(*blocks)
            print(f"{'FAIL' if lines_differing else 'PASS'}  command {line!r}")
            for text in lines_differing:
                print(f"      {text}")
            failures += bool(lines_differing)
        skipped = len(TAILS) - len(defined_tails) + len(LINES) - len(defined_lines)
        if skipped and half == 1:
            print(
                f"      {skipped} tails and lines naming a drive this engine lacks were left out:"
                " its interpreter gives no defined blocks for them"
            )
        print(f"{name}: {failures} differences")
        return 1 if failures else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine", choices=sorted(ENGINES))
    parser.add_argument("build", type=Path)
    parser.add_argument("--half", type=int, choices=[1, 2], required=True)
    parser.add_argument("--keep", type=Path, help="keep the drives here")
    args = parser.parse_args()
    return compare(args.engine, args.build, args.half, args.keep)


if __name__ == "__main__":
    sys.exit(main())
