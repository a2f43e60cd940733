#!/usr/bin/env python3
"""The stack of VORNI040.EXE against the deepest use over every scenario of
tests/scenarios, on one DOS engine of the scenario runner (dosbox, dosboxx or
freedos). STACKUSE.EXE (stack_use.cpp: the product with its stack painted
and its deepest use written to D:\\STACKUSE.TXT when the process ends or
hands off) plays each scenario in place of VORNI040.EXE. Fails when a run
leaves no record, or when the deepest use over all runs comes within
MARGIN_BYTES of the stack's size (link.ld's VORNI_STACK_BYTES); and the same
for the keyboard watch's own stack, measured by KEYCOST.EXE, against
KEYBOARD_MARGIN_BYTES.

Usage: run_stack_use.py ENGINE DOS_BUILD_DIR [--jobs N] [--keep DIR]
Prints each scenario's depth, the high-water mark and the keyboard stack's. Exit status 0 when the
margin holds, 1 when it does not or a run left no record, 77 when the engine
cannot run here."""

import argparse
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import engine_dosbox  # noqa: E402
import engine_dosboxx  # noqa: E402
import engine_freedos  # noqa: E402
import run as runner  # noqa: E402
import scenario as scenarios  # noqa: E402
from real_program import batch_file  # noqa: E402
from scenario import Setup  # noqa: E402

ENGINES = {
    "dosbox": engine_dosbox.DosboxEngine,
    "dosboxx": engine_dosboxx.DosboxXEngine,
    "freedos": engine_freedos.FreedosEngine,
}
SKIPPED = 77
TIMEOUT_S = 120
# Room left for what the scenarios cannot show: the interrupt handlers of
# another BIOS and of resident programs (a mouse driver, a disk cache) that
# run on the program's stack when a timer or disk interrupt comes in.
MARGIN_BYTES = 512
# The keyboard watch's handler runs on a stack of its own with interrupts
# off (it turns them off itself: SeaBIOS calls the intercept with them on),
# so only its own code uses it: KEYCOST.EXE (key_cost.cpp) measures the
# deepest use over every kind of byte it judges, and this margin covers what
# another build's frames may add.
KEYBOARD_MARGIN_BYTES = 64
# KEYCOST.EXE does not end on DOSBox-X (its run times out there); the
# handler's use does not depend on the engine.
KEYBOARD_ENGINES = ("dosbox", "freedos")


def depth_record(drive_d: Path) -> tuple[int, int] | None:
    """(deepest use, stack size) in bytes from D:\\STACKUSE.TXT, or None."""
    try:
        depth, size = (drive_d / "STACKUSE.TXT").read_text().split()
        return int(depth, 16), int(size, 16)
    except (OSError, ValueError):
        return None


def keyboard_stack_record(engine_name: str, build: Path, work: Path) -> dict | None:
    """KEYCOST.EXE's lines about the keyboard watch's stack, by name, or None:
    "keyboard-stack" (deepest use, size) and "keyboard-stack-open" (instructions
    run on it with interrupts on, instructions in that pass)."""
    engine = ENGINES[engine_name](build / "KEYCOST.EXE")
    drive_c, drive_d = work / "c", work / "d"
    drive_c.mkdir(parents=True)
    drive_d.mkdir()
    (drive_c / "KEYCOST.EXE").write_bytes((build / "KEYCOST.EXE").read_bytes())
    (drive_d / "RUN.BAT").write_bytes(batch_file(["@echo off", "C:", "C:\\KEYCOST.EXE"]))
    if engine.play_drives(Setup(), drive_c, drive_d, work, TIMEOUT_S).problem:
        return None
    try:
        records = {}
        for line in (drive_c / "KEYCOST.TXT").read_text().splitlines():
            name, first, second = line.split()
            if name.startswith("keyboard-stack"):
                records[name] = int(first, 16), int(second, 16)
    except (OSError, ValueError):
        return None
    return records if len(records) == 2 else None


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine", choices=ENGINES)
    parser.add_argument("build", type=Path)
    parser.add_argument("--keep", metavar="DIR", help="keep each run's drives under DIR")
    parser.add_argument("--jobs", type=int, default=3, help="runs side by side")
    options = parser.parse_args()
    engine = ENGINES[options.engine](options.build / "STACKUSE.EXE")
    reason = getattr(engine, "skip_reason", lambda: None)() or engine.problem()
    if reason:
        print(f"skipped: {reason}")
        return SKIPPED
    depths, failures, size = {}, [], 0
    with tempfile.TemporaryDirectory(prefix="vorni-stack-") as scratch:
        work_root = Path(options.keep) if options.keep else Path(scratch)

        def play(case):
            work = work_root / case.name
            drive_c, drive_d, _ = runner.lay_out_drives(case, engine, work)
            outcome = engine.run(case, drive_c, drive_d, work, TIMEOUT_S)
            return case.name, outcome.exit_code, depth_record(drive_d)

        cases = [scenarios.load(folder) for folder in runner.scenario_folders([])]
        with ThreadPoolExecutor(options.jobs) as pool:
            runs = pool.map(play, [case for case in cases if not case.skip_reason(engine.name)])
            for name, exit_code, record in runs:
                if record is None:
                    failures.append(f"{name}: no D:\\STACKUSE.TXT (exit code {exit_code})")
                    continue
                depths[name], size = record
                print(f"{record[0]:5d} bytes  {name}")
    if depths:
        deepest = max(depths, key=depths.get)
        high_water = depths[deepest]
        print(
            f"high-water mark {high_water} bytes ({deepest}) of a {size}-byte stack,"
            f" {size - high_water} bytes spare; the margin is {MARGIN_BYTES} bytes"
        )
        if high_water + MARGIN_BYTES > size:
            failures.append(
                f"the deepest use, {high_water} bytes in {deepest}, comes within"
                f" {MARGIN_BYTES} bytes of the {size}-byte stack"
            )
    else:
        failures.append("no scenario left a record")
    if options.engine in KEYBOARD_ENGINES:
        failures += keyboard_stack_failures(options.engine, options.build)
    for failure in failures:
        print(f"FAIL {failure}")
    return 1 if failures else 0


def keyboard_stack_failures(engine_name: str, build: Path) -> list[str]:
    with tempfile.TemporaryDirectory(prefix="vorni-keyboard-stack-") as scratch:
        keyboard = keyboard_stack_record(engine_name, build, Path(scratch))
    if keyboard is None:
        return ["KEYCOST.EXE left no keyboard-stack lines"]
    depth, size = keyboard["keyboard-stack"]
    open_steps, steps = keyboard["keyboard-stack-open"]
    print(
        f"keyboard watch: deepest use {depth} bytes of a {size}-byte stack;"
        f" the margin is {KEYBOARD_MARGIN_BYTES} bytes; entered with interrupts on,"
        f" {open_steps} of {steps} instructions ran on that stack with them on"
    )
    failures = []
    if depth + KEYBOARD_MARGIN_BYTES > size:
        failures.append(
            f"the keyboard watch's deepest use, {depth} bytes, comes within"
            f" {KEYBOARD_MARGIN_BYTES} bytes of its {size}-byte stack"
        )
    if open_steps or not steps:
        failures.append(
            f"the keyboard watch ran {open_steps} instructions on its own stack with"
            " interrupts on, where a timer interrupt's handlers would land"
        )
    return failures


if __name__ == "__main__":
    sys.exit(main())
