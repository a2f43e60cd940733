#!/usr/bin/env python3
"""The sample suite's upgrade counted (tools/counted_run.py): in DOSBox at a
fixed 30,000 cycles a millisecond and in FreeDOS under qemu with -icount
shift=7 (128 ns an instruction), the cycles or instructions of each stretch
of the run and its length in the guest's time, each beside
its anchor from the same run: the stretches that hold a fade against the
ramp's pace (31 to 32 clock steps of 65,536/1,193,182 s), the hand-off's
start of the main program against a start of the same program from the
batch file. Prints rows of the make bench table.

Usage: bench_counted.py DOS_BUILD_DIR WORK_DIR"""
import sys
from pathlib import Path

import counted_run
import engine_dosbox  # noqa: E402 (counted_run puts the runner on the path)
import engine_freedos  # noqa: E402

CYCLES_PER_MS = 30000
ICOUNT_SHIFT = 7
CLOCK_STEP_S = 65536 / 1193182
RAMP_S = (31 * CLOCK_STEP_S, 32 * CLOCK_STEP_S)


def rows(title: str, unit: str, per_second: float, stamps) -> list[str]:
    marks = [s for s in stamps if s.label == "mark"]
    starts = [s.count for s in stamps if s.label == "start"]
    ends = [s.count for s in stamps if s.label == "end"]
    if len(marks) != 3 or len(starts) != 6 or len(ends) != 6:
        return [f"| {title}: the run did not reach the hand-off ({len(starts)} commands) | | | |"]
    direct_start = marks[1].count - marks[0].count
    before, main = marks[1].count, marks[2].count

    def seconds(count):
        return f"{count / per_second:.3f} s ({count:,} {unit})"

    ramp = f"a ramp's pace: {RAMP_S[0]:.3f}-{RAMP_S[1]:.3f} s"
    fade_in = starts[0] - before
    fade_out = starts[5] - ends[4]
    commands = sum(e - s for s, e in zip(starts, ends))
    between = sum(starts[i + 1] - ends[i] for i in range(5)) - fade_out
    hand_off = main - ends[5]
    return [
        f"| {title}: VORNI040 start to the main program | {seconds(main - before)} "
        f"| the two ramps' pace: {2 * RAMP_S[0]:.3f}-{2 * RAMP_S[1]:.3f} s "
        f"| {(main - before) / per_second / (2 * RAMP_S[1]):.2f} |",
        f"| {title}: start-up, fade-in, locations, to the first command | {seconds(fade_in)} "
        f"| {ramp} | {fade_in / per_second / RAMP_S[1]:.2f} |",
        f"| {title}: end message and fade-out, after the purge | {seconds(fade_out)} "
        f"| {ramp} | {fade_out / per_second / RAMP_S[1]:.2f} |",
        f"| {title}: the six commands in the interpreter | {commands:,} {unit} | | |",
        f"| {title}: the program's work between the commands (install checks, append, "
        f"rewrite, archive directory) | {between:,} {unit} | | |",
        f"| {title}: the last command's end to the main program's start | {hand_off:,} {unit} "
        f"| the same program started from the batch file: {direct_start:,} {unit} "
        f"| {hand_off / direct_start:.2f} |",
    ]


def main() -> int:
    build, work = Path(sys.argv[1]), Path(sys.argv[2])
    exe = build / "VORNI040.EXE"
    runs = [
        (
            f"counted run, DOSBox at {CYCLES_PER_MS:,} cycles/ms",
            "cycles",
            CYCLES_PER_MS * 1000,
            engine_dosbox.DosboxEngine(exe, fixed_cycles=CYCLES_PER_MS),
            "Z:\\COMMAND.COM",
        ),
        (
            f"counted run, FreeDOS with -icount shift={ICOUNT_SHIFT}",
            "instructions",
            1e9 / (1 << ICOUNT_SHIFT),
            engine_freedos.FreedosEngine(exe, icount_shift=ICOUNT_SHIFT),
            "A:\\COMMAND.COM",
        ),
    ]
    for title, unit, per_second, engine, interpreter in runs:
        reason = engine.skip_reason() or engine.problem()
        if reason:
            print(f"| {title}: left out, {reason} | | | |")
            continue
        try:
            stamps = counted_run.sample_run(
                engine, build, work / engine.name, interpreter=interpreter
            )
        except (RuntimeError, OSError, ValueError) as error:
            print(f"| {title}: no figures ({error}) | | | |")
            continue
        for row in rows(title, unit, per_second, stamps):
            print(row)
    return 0


if __name__ == "__main__":
    sys.exit(main())
