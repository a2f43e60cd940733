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
probe CMDPROBE.EXE as the command interpreter; its control blocks, AX and
environment block (the strings and its own name) must be what the same DOS
gives CMDPROBE.EXE started with the words after the line's first word as its
tail.

Each half (--half 1 or 2) plays every other tail, and the first the command
lines, the second the long path and the block of its own, so that the two
run side by side.

Usage: run_start_comparison.py ENGINE DOS_BUILD_DIR --half 1|2 [--keep DIR]
Exit status 0 when everything matched, 1 on a difference, 77 when the
engine cannot run here."""

import argparse
import re
import shutil
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import drive_tree  # noqa: E402
import make_stand_in  # noqa: E402
from dos_engines import DOS_ENGINES  # noqa: E402
from real_program import EXIT_FILE, batch_file  # noqa: E402
from scenario import Setup  # noqa: E402
from suite_drives import SAMPLE_SUITE, suite_drives  # noqa: E402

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


def batch(tails: list[str], long_path: bool, lines: list[str]) -> bytes:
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
    text += ["set PROBE_LOG=", f"echo done>D:\\{EXIT_FILE}"]
    return batch_file(text)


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


def judge(what: str, found: list[list[str]], kept=None, detail=None) -> int:
    """Prints PASS when the two records of found, a direct start's and
    VORNI040's, agree on the lines that kept keeps (all without it), else
    FAIL and the lines that differ; detail(found) adds to the verdict line.
    Returns the number of failures, 0 or 1."""
    if len(found) != 2:
        print(f"FAIL  {what}: {len(found)} of 2 records")
        return 1
    compared = [[line for line in record if kept(line)] for record in found] if kept else found
    lines_differing = differences(*compared)
    print(f"{'FAIL' if lines_differing else 'PASS'}  {what}{detail(found) if detail else ''}")
    for line in lines_differing:
        print(f"      {line}")
    return int(bool(lines_differing))


def sizes(found: list[list[str]]) -> str:
    shown = [
        [line for line in r if line.startswith(("free=", "environment_paragraphs="))] for r in found
    ]
    return f": direct {' '.join(shown[0])}, hand-off {' '.join(shown[1])}"


def lay_out_drives(work: Path, build: Path, run_bat: bytes) -> tuple[Path, Path]:
    """The sample suite with MAINPROB.EXE as its main program, the staged
    files to restage it from on D:\\STAGE, the probes, and a second copy of
    the suite under LONG_BASE, which C:\\PATH.DAT names."""
    suite = SAMPLE_SUITE / "SUITE"
    files = {
        "D:\\STAGE\\VORNI040.EXE": build / "VORNI040.EXE",
        "D:\\STAGE\\MORVAK02.EXE": suite / "_TMP" / "MORVAK02.EXE",
        "D:\\STAGE\\MORVAK02.OBJ": suite / "_TMP" / "MORVAK02.OBJ",
        "D:\\STAGE\\STELMIDA.DAT": suite / "_DAT" / "STELMIDA.DAT",
        "C:\\SUITE\\TOVRIKAN.EXE": build / "MAINPROB.EXE",
        **{
            f"C:\\{probe}": build / probe
            for probe in ("CMDPROBE.EXE", "CMDLINES.EXE", "HANDOFF.EXE")
        },
        "C:\\VORNI040.EXE": build / "VORNI040.EXE",
        "C:\\NOOP.EXE": make_stand_in.exe(0, None, 0x20),
        "D:\\RUN.BAT": run_bat,
    }
    c, d = suite_drives(work, files)
    long_base = c.joinpath(*LONG_BASE.strip("\\").split("\\")[1:])
    shutil.copytree(c / "SUITE", long_base)
    (long_base / "PATH.DAT").unlink()
    (c / "PATH.DAT").write_bytes(LONG_BASE.encode("ascii") + b"\r\n")
    return c, d


def compare(name: str, build: Path, half: int, keep: Path | None) -> int:
    engine = DOS_ENGINES[name](build / "VORNI040.EXE")
    skip = engine.skip_reason() or engine.problem()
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
        c, d = lay_out_drives(work, build, batch(tails, long_path, lines))
        played = engine.play_drives(Setup(env={"PROBE_MACHINE": "1"}), c, d, work, TIMEOUT_S)
        if played.problem:
            print(f"FAIL  {name}: {played.problem}\n{played.log}")
            return 1

        def found(log_name: str, tag: str = "VORNI-STAND-IN:MAINPROB") -> list[list[str]]:
            return records(drive_tree.host_path(d, "D:\\" + log_name), tag)

        failures = 0
        for n, tail in enumerate(tails):
            failures += judge(f"main program, tail {tail!r}", found(f"M{n:02d}.TXT"))
        # HANDOFF.EXE's tail is the main program's path, a word whose second
        # block DOSBox 0.74 and FreeCOM parse from its middle (docs/engines.md).
        for log_name, what, left_out in (
            ("LONG.TXT", f"under {LONG_BASE}", LAYOUT_KEYS),
            ("APART.TXT", "with an environment block of its own", LAYOUT_KEYS + BLOCK_KEYS),
        )[: 2 if long_path else 0]:
            failures += judge(
                f"main program {what}", found(log_name), lambda t: not t.startswith(left_out), sizes
            )
        for n, line in enumerate(lines):
            records_of_line = found(f"C{n:02d}.TXT", "tail=[")
            failures += judge(
                f"command {line!r}",
                records_of_line,
                lambda t: t.startswith(BLOCK_KEYS + ("environment=",)),
            )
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
    parser.add_argument("engine", choices=sorted(DOS_ENGINES))
    parser.add_argument("build", type=Path)
    parser.add_argument("--half", type=int, choices=[1, 2], required=True)
    parser.add_argument("--keep", type=Path, help="keep the drives here")
    args = parser.parse_args()
    return compare(args.engine, args.build, args.half, args.keep)


if __name__ == "__main__":
    sys.exit(main())
