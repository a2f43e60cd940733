#!/usr/bin/env python3
"""Where the rewrite's instructions go: REWRITE.EXE on FreeDOS under qemu
with -icount shift=0, one instruction a translation block (-singlestep) and
qemu's execution log, which names the code segment and address of every
instruction the guest runs. The log is counted as it is written, by
address, and the program's addresses are named from REWRITE.EXE's symbols.
Two runs, on the first SMALL and the first LARGE records of the 1 MB file of
bench_rewrite.py; their difference is what LARGE - SMALL records cost, with
the start-up, the opens and the closes taken out. The program's own count is
deterministic (the disks' timing moves only the kernel's waits), so one
pair of runs is the figure. Prints one table row: the program's own
instructions a record and a byte, the functions that run most, against all
the guest's instructions between the probe's two time-stamp readings.

Usage: bench_rewrite_profile.py DOS_BUILD_DIR WORK_DIR"""
import bisect
import collections
import os
import subprocess
import sys
import threading
from pathlib import Path

import bench_rewrite
import counted_run  # noqa: F401 (puts the runner on the path)
import engine_freedos  # noqa: E402
from real_program import batch_file  # noqa: E402
from scenario import Setup  # noqa: E402
from suite_drives import suite_drives  # noqa: E402

SMALL, LARGE = 500, 1500
TIMEOUT_S = 900
TOP_FUNCTIONS = 4


def records(count: int) -> bytes:
    """The first count records of the 1 MB parameter file."""
    lines = bench_rewrite.parameter_file().split(b"\r\n")[:count]
    return b"".join(line + b"\r\n" for line in lines)


def text_symbols(elf: Path) -> tuple[list[int], list[str]]:
    """The ELF's code symbols by address, demangled."""
    listing = subprocess.run(
        ["nm", "-C", "-n", "--defined-only", str(elf)], capture_output=True, text=True, check=True
    ).stdout
    addresses, names = [], []
    for line in listing.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tTwW":
            addresses.append(int(parts[0], 16))
            names.append(parts[2])
    return addresses, names


def logged_run(build: Path, work: Path, data: bytes) -> tuple[collections.Counter, int]:
    """Instructions by (code segment base, linear address) of one run of
    REWRITE.EXE on data, and the count between its time-stamp readings."""
    work.mkdir(parents=True, exist_ok=True)
    log = work.parent / f"{work.name}.log.fifo"
    log.unlink(missing_ok=True)
    os.mkfifo(log)
    engine = engine_freedos.FreedosEngine(build / "VORNI040.EXE", icount_shift=0)
    # The BIOS's addresses are left out of the log: they are most of the
    # boot, and none of them is the program's.
    engine.counting += ["-singlestep", "-d", "exec,nochain", "-dfilter", "0..0xeffff"]
    engine.counting += ["-D", str(log)]
    counts = collections.Counter()

    def count_log():
        # Lines "Trace N: HOST [CS_BASE/PC/FLAGS/CFLAGS] ..."; PC is linear.
        with open(log, "rb", buffering=1 << 20) as lines:
            for line in lines:
                start = line.find(b"[")
                if line.startswith(b"Trace") and start >= 0:
                    cs_base, pc = line[start + 1 :].split(b"/", 2)[:2]
                    counts[cs_base, pc] += 1

    reader = threading.Thread(target=count_log)
    reader.start()
    files = {
        "C:\\REWRITE.EXE": build / "REWRITE.EXE",
        bench_rewrite.PARAMETER_FILE: data,
        "D:\\RUN.BAT": batch_file(
            ["@echo off", "set PROBE_LOG=D:\\COUNTS.TXT", "C:", "cd \\SUITE", "C:\\REWRITE.EXE"]
        ),
    }
    c, d = suite_drives(work, files)
    try:
        played = engine.play_drives(Setup(), c, d, work, TIMEOUT_S)
    finally:
        if reader.is_alive():  # qemu never opened the log: let the reader go
            open(log, "wb").close()
        reader.join()
        log.unlink(missing_ok=True)
    if played.problem:
        raise RuntimeError(played.problem)
    window = bench_rewrite.probe_counts((d / "COUNTS.TXT").read_bytes(), b"rewrite ")
    if len(window) != 1:
        raise RuntimeError(f"no time-stamp line in {d / 'COUNTS.TXT'}")
    return counts, window[0]


def by_function(counts: collections.Counter, symbols) -> collections.Counter:
    """The program's instructions by function: those of the code segment
    in which the most of the ELF's code symbols have their entry run (a
    count of instructions would pick the kernel's segment whenever one of
    its busy loops lies at a symbol's offset)."""
    addresses, names = symbols
    entries = set(addresses)
    segments = collections.Counter()
    for cs_base, pc in counts:
        if int(pc, 16) - int(cs_base, 16) in entries:
            segments[cs_base] += 1
    program = segments.most_common(1)[0][0]
    functions = collections.Counter()
    for (cs_base, pc), n in counts.items():
        if cs_base == program:
            at = bisect.bisect_right(addresses, int(pc, 16) - int(cs_base, 16)) - 1
            functions[names[at] if at >= 0 else "?"] += n
    return functions


def short_name(name: str) -> str:
    """vorni::detail::read_field(vorni::TextFile&, bool&) -> read_field."""
    return name.replace("(anonymous namespace)", "").split("(")[0].split("::")[-1]


def main() -> int:
    build, work = Path(sys.argv[1]), Path(sys.argv[2]).resolve()
    title = "set_parameter's own instructions, FreeDOS execution log"
    engine = engine_freedos.FreedosEngine(build / "VORNI040.EXE", icount_shift=0)
    reason = engine.skip_reason() or engine.problem()
    if reason:
        print(f"| {title}: left out, {reason} | | | |")
        return 0
    symbols = text_symbols(build / "tests" / "dos" / "rewrite_probe.elf")
    small, large = records(SMALL), records(LARGE)
    try:
        small_counts, small_window = logged_run(build, work / "small", small)
        large_counts, large_window = logged_run(build, work / "large", large)
    except RuntimeError as problem:
        print(f"| {title}: no figures ({problem}) | | | |")
        return 0
    functions = by_function(large_counts, symbols)
    functions.subtract(by_function(small_counts, symbols))
    added, added_bytes = LARGE - SMALL, len(large) - len(small)
    own = sum(functions.values())
    window = large_window - small_window
    top = ", ".join(
        f"{short_name(name)} {n / added:.0f}" for name, n in functions.most_common(TOP_FUNCTIONS)
    )
    print(
        f"| {title}, records {SMALL + 1:,} to {LARGE:,} of the 1 MB file "
        f"| {own / added:.0f} a record, {own / added_bytes:.1f} a byte ({top}) "
        f"| all the guest's instructions then: {window / added_bytes:.1f} a byte "
        f"| {own / window:.2f} |"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
