#!/usr/bin/env python3
"""Where a main program stops fitting, through VORNI040's hand-off against a
start straight from the batch file, on one DOS engine of the scenario runner
(dosbox, dosboxx or freedos).

LEAVE.COM leaves every program started after it a block of exactly BLOCK
paragraphs. Three kinds of generated main program grow step by step:

  exe    an EXE that asks for room above its image (a stack of 40h to 5Fh
         paragraphs), its memory need growing a paragraph at a time;
  full   an EXE that asks for nothing above its image, its image growing a
         512-byte page at a time (DOS counts an EXE's image in whole pages);
  image  a memory image, growing a paragraph at a time.

For each kind an interval search over direct starts (a round of candidates
per emulator run, each leaving a marker file when it runs) finds the largest
size that a direct start runs. Then VORNI040 hands off to that size and to
the one above it, and for the full EXE and the memory image to one well
below it (32 paragraphs, one page):

  exe    the largest size runs through the hand-off, the one above ends the
         process with exit code 8: the same boundary as a direct start;
  full, image
         the one above ends with exit code 8, the one well below runs, and
         the largest one either runs or ends with exit code 8 (the loader
         needs its room above the image while DOS loads it): never a hang,
         never another end.

Prints the boundaries and the outcomes, the figures of make bench.

Usage: run_hand_off_fit.py ENGINE DOS_BUILD_DIR [--keep DIR]
Exit status 0 when every check passed, 1 on a failure, 77 when the engine
cannot run here."""

import argparse
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
sys.path.insert(0, str(REPO / "tests" / "scenarios" / "runner"))
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import drive_tree  # noqa: E402
import make_stand_in  # noqa: E402
from com_program import LEAVE_NAME, assemble_com, leave_program  # noqa: E402
from dos_engines import DOS_ENGINES  # noqa: E402
from real_program import EXIT_FILE, batch_file  # noqa: E402
from scenario import Setup  # noqa: E402
from suite_drives import suite_drives  # noqa: E402

SKIPPED = 77
TIMEOUT_S = 300
# Below 64 KB, so that a memory image can fill it; enough for VORNI040 with
# an interpreter that runs nothing.
BLOCK = 0xF00
POINTS_PER_ROUND = 15
STACK_ROOM = 0x40
PAGE_PARAGRAPHS = 32
HEADER_PARAGRAPHS = 2


class Kind:
    def __init__(self, letter: str, lowest: int, highest: int, unit: str, well_below: int | None):
        self.letter, self.lowest, self.highest, self.unit = letter, lowest, highest, unit
        # The size checked to run through the hand-off, below the boundary.
        self.well_below = well_below

    def file_name(self, size: int) -> str:
        return f"{self.letter}{size:04X}.{'COM' if self.letter == 'I' else 'EXE'}"

    def marker(self, size: int) -> str:
        return f"R{self.letter}{size:04X}"

    def program(self, code: bytes, size: int) -> bytes:
        body = code + f"D:\\{self.marker(size)}".encode() + b"\0"
        if self.letter == "E":  # the need: whole pages of image, the rest above it
            pages = (size - STACK_ROOM + HEADER_PARAGRAPHS) // PAGE_PARAGRAPHS
            load = pages * PAGE_PARAGRAPHS - HEADER_PARAGRAPHS
            return make_stand_in.exe_file(body, load, size - load)
        if self.letter == "F":  # the pages of the image, nothing above it
            return make_stand_in.exe_file(body, size * PAGE_PARAGRAPHS - HEADER_PARAGRAPHS, 0)
        return body.ljust(size * 16, b"\0")


KINDS = {
    "exe": Kind("E", 0x100, BLOCK, "paragraphs of memory need", None),
    "full": Kind("F", 8, BLOCK // PAGE_PARAGRAPHS + 1, "pages of image", 1),
    "image": Kind("I", 0x100, BLOCK, "paragraphs of image", 32),
}


def on_d(d: Path, name: str) -> Path:
    """The host file of D:\\name on drive d."""
    return drive_tree.host_path(d, "D:\\" + name)


class Machine:
    """One DOS engine with fresh drives for each run: the sample suite on C:,
    LEAVE.COM and the candidates on D:."""

    def __init__(self, engine, build: Path, work: Path, code: bytes):
        self.engine, self.build, self.work, self.code = engine, build, work, code
        self.leave = leave_program(BLOCK)
        self.runs = 0

    def play(self, candidates: dict[str, bytes], lines: list[str]) -> Path:
        self.runs += 1
        work = self.work / f"run{self.runs}"
        batch = [
            "@echo off",
            "C:",
            "cd \\SUITE",
            "set SHELL=%COMSPEC%",
            f"D:\\{LEAVE_NAME}",
            *lines,
            f"echo done>D:\\{EXIT_FILE}",
        ]
        files = {
            "C:\\SUITE\\VORNI040.EXE": self.build / "VORNI040.EXE",
            "C:\\NOOP.EXE": make_stand_in.exe(0, None, 0x20),
            f"D:\\{LEAVE_NAME}": self.leave,
            "D:\\RUN.BAT": batch_file(batch),
            **{f"D:\\{name}": program for name, program in candidates.items()},
        }
        c, d = suite_drives(work, files)
        played = self.engine.play_drives(Setup(memory_paragraphs=BLOCK), c, d, work, TIMEOUT_S)
        if played.problem:
            raise RuntimeError(f"{played.problem}\n{played.log}")
        return d

    def direct(self, sizes: dict[str, list[int]]) -> dict[str, set[int]]:
        """The sizes of each kind that a direct start runs."""
        candidates, lines = {}, []
        for name, kind_sizes in sizes.items():
            for size in kind_sizes:
                candidates[KINDS[name].file_name(size)] = KINDS[name].program(self.code, size)
                lines.append(f"D:\\{KINDS[name].file_name(size)}")
        d = self.play(candidates, lines)
        return {
            name: {s for s in kind_sizes if on_d(d, KINDS[name].marker(s)).exists()}
            for name, kind_sizes in sizes.items()
        }

    def handed_off(self, checks: list[tuple[str, int]]) -> list[str]:
        """What each (kind, size) does as the main program of an upgrade:
        "runs", "exit 8", "another end" or "no end"."""
        candidates, lines = {}, []
        for n, (name, size) in enumerate(checks):
            kind = KINDS[name]
            candidates[kind.file_name(size)] = kind.program(self.code, size)
            # The upgrade's commands run nothing. FreeCOM reads its own texts
            # from the file COMSPEC names, so COPY comes before the change.
            lines += [
                f"copy D:\\{kind.file_name(size)} C:\\SUITE\\TOVRIKAN.EXE",
                "set COMSPEC=C:\\NOOP.EXE",
                "VORNI040",
                f"if errorlevel 9 goto other{n}",
                f"if errorlevel 8 goto eight{n}",
                f"goto other{n}",
                f":eight{n}",
                f"echo 8>D:\\V{n}.TXT",
                f"goto next{n}",
                f":other{n}",
                f"echo other>D:\\V{n}.TXT",
                f":next{n}",
                "set COMSPEC=%SHELL%",
            ]
        d = self.play(candidates, lines)
        outcomes = []
        for n, (name, size) in enumerate(checks):
            verdict = on_d(d, f"V{n}.TXT")
            if on_d(d, KINDS[name].marker(size)).exists():
                outcomes.append("runs")
            elif not verdict.exists():
                outcomes.append("no end")
            else:
                outcomes.append("exit 8" if verdict.read_text().strip() == "8" else "another end")
        return outcomes


def boundaries(machine: Machine) -> dict[str, int]:
    """For each kind, the largest size that a direct start runs, by rounds of
    evenly spread candidates between a size that runs and one that does not."""
    known = {name: (kind.lowest, kind.highest) for name, kind in KINDS.items()}
    first = True
    while first or any(hi - lo > 1 for lo, hi in known.values()):
        sizes = {}
        for name, (lo, hi) in known.items():
            step = max(1, (hi - lo) // (POINTS_PER_ROUND + 1))
            points = set(range(lo + step, hi, step)) | ({lo, hi} if first else set())
            if hi - lo > 1 or first:
                sizes[name] = sorted(points)
        ran = machine.direct(sizes)
        for name, points in sizes.items():
            lo, hi = known[name]
            runs = [s for s in points if s in ran[name]]
            fails = [s for s in points if s not in ran[name]]
            if first and (lo not in runs or hi not in fails):
                raise RuntimeError(
                    f"{name}: a direct start of {lo} should run and of {hi} should not;"
                    f" ran {sorted(runs)}"
                )
            if runs and fails and max(runs) > min(fails):
                raise RuntimeError(
                    f"{name}: direct starts ran {sorted(runs)} but not {sorted(fails)}"
                )
            known[name] = (max([lo, *runs]), min([hi, *fails]))
        first = False
    return {name: lo for name, (lo, hi) in known.items()}


def check(name: str, build: Path, keep: Path | None) -> int:
    engine = DOS_ENGINES[name](build / "VORNI040.EXE")
    skip = engine.skip_reason() or engine.problem()
    if skip:
        print(f"SKIP  {skip}")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="vorni-fit-") as scratch:
        work = keep or Path(scratch)
        code = assemble_com(HERE / "fit_candidate.s", Path(scratch))
        machine = Machine(engine, build, work, code)
        try:
            found = boundaries(machine)
            checks = []
            for kind_name, largest in found.items():
                checks += [(kind_name, largest), (kind_name, largest + 1)]
                if KINDS[kind_name].well_below:
                    checks.append((kind_name, largest - KINDS[kind_name].well_below))
            outcomes = dict(zip(checks, machine.handed_off(checks)))
        except RuntimeError as error:
            print(f"FAIL  {name}: {error}")
            return 1
    failures = 0
    print(f"{name}: block of {BLOCK:#x} paragraphs for the program, {machine.runs} emulator runs")
    for kind_name, largest in found.items():
        kind = KINDS[kind_name]
        at, above = outcomes[(kind_name, largest)], outcomes[(kind_name, largest + 1)]
        wanted_at = {"runs"} if kind.well_below is None else {"runs", "exit 8"}
        good = at in wanted_at and above == "exit 8"
        line = (
            f"{kind_name}: a direct start runs up to {largest:#x} {kind.unit};"
            f" through the hand-off {largest:#x} {at}, {largest + 1:#x} {above}"
        )
        if kind.well_below:
            below = outcomes[(kind_name, largest - kind.well_below)]
            good = good and below == "runs"
            line += f", {largest - kind.well_below:#x} {below}"
        print(f"{'PASS' if good else 'FAIL'}  {line}")
        failures += not good
    return 1 if failures else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine", choices=sorted(DOS_ENGINES))
    parser.add_argument("build", type=Path)
    parser.add_argument("--keep", type=Path, help="keep the drives here")
    args = parser.parse_args()
    return check(args.engine, args.build, args.keep)


if __name__ == "__main__":
    sys.exit(main())
