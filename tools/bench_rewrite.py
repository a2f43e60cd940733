#!/usr/bin/env python3
"""The rewrite of a 1 MB parameter file (set_parameter alone, REWRITE.EXE)
counted in guest instructions on FreeDOS under qemu with -icount shift=0,
where the time-stamp counter counts one a guest instruction, against, in
the same run and on the same drive: a copy of the file through one 512-byte
buffer (COPYPROB.EXE 512), FreeCOM's COPY of it (timed by TIMEPROB.EXE as
the interpreter around the command) and a read of it in 32 KB blocks
(COPYPROB.EXE 32768). Every field of the file is quoted, so that its
rewrite is the same bytes; the run checks that it is. The disks' answers
reach the guest at moments of the host's, so a guest that waits for them
counts a little more or less from run to run, and more so on a busy host:
the copy and the rewrite run three times each, one after the other, and
the lowest count of each is the figure. Prints table
rows: figure | value | against | ratio, in instructions per byte of the
file.

Usage: bench_rewrite.py DOS_BUILD_DIR WORK_DIR"""
import sys
from pathlib import Path

import counted_run
import engine_freedos  # noqa: E402 (counted_run puts the runner on the path)
from real_program import batch_file  # noqa: E402
from scenario import Setup  # noqa: E402
from suite_drives import suite_drives  # noqa: E402

TIMEOUT_S = 900
RUNS = 3  # of the copy and of the rewrite, the lowest count of each counts
PARAMETER_FILE = "C:\\SUITE\\_DAT\\STELMIDA.DAT"


RECORDS = 14_956
FILE_BYTES = 1_048_599


def parameter_file() -> bytes:
    """1,048,599 bytes, 14,956 records: "ekdosi" and "diefth" first, then
    settings of about 70 bytes a line, the last one's description long
    enough to make the size (it runs across four buffers)."""
    records = [b'"ekdosi","4.00","version"', b'"diefth","C:\\DOWN\\","archives"']
    for number in range(RECORDS - len(records)):
        description = b"setting number %05d of the suite as installed" % number
        records.append(b'"param%05d","3.10","%s"' % (number, description))
    data = b"".join(record + b"\r\n" for record in records)
    last = records[-1][:-1] + b"." * (FILE_BYTES - len(data)) + b'"'
    return data[: -len(records[-1]) - 2] + last + b"\r\n"


def probe_counts(log: bytes, label: bytes) -> list[int]:
    """The counts between tsc_start and tsc_end of the log's lines that
    begin with label, in order."""
    counts = []
    for line in log.split(b"\r\n"):
        if line.startswith(label):
            fields = dict(word.split(b"=") for word in line.split(b" ")[1:])
            counts.append(int(fields[b"tsc_end"], 16) - int(fields[b"tsc_start"], 16))
    return counts


def main() -> int:
    build, work = Path(sys.argv[1]), Path(sys.argv[2]).resolve()
    title = "parameter file rewrite, FreeDOS with -icount shift=0"
    engine = engine_freedos.FreedosEngine(build / "VORNI040.EXE", icount_shift=0)
    reason = engine.skip_reason() or engine.problem()
    if reason:
        print(f"| {title}: left out, {reason} | | | |")
        return 0
    data = parameter_file()
    copy_512 = f"C:\\COPYPROB.EXE 512 {PARAMETER_FILE} C:\\COPY512.DAT"
    lines = [
        "@echo off",
        "set PROBE_LOG=D:\\COUNTS.TXT",
        "set PROBE_COMSPEC=A:\\COMMAND.COM",
        "C:",
        "cd \\SUITE",
        f"C:\\COPYPROB.EXE 32768 {PARAMETER_FILE}",
        f"C:\\TIMEPROB.EXE /C copy {PARAMETER_FILE} C:\\COPY.DAT",
        # Side by side, so that both meet the host as it is at the time.
        *[line for _ in range(RUNS) for line in (copy_512, "C:\\REWRITE.EXE")],
    ]
    files = {
        f"C:\\{name}": build / name for name in ("COPYPROB.EXE", "REWRITE.EXE", "TIMEPROB.EXE")
    }
    files[PARAMETER_FILE] = data
    files["D:\\RUN.BAT"] = batch_file(lines)
    c, d = suite_drives(work, files)
    played = engine.play_drives(Setup(), c, d, work, TIMEOUT_S)
    if played.problem:
        print(f"| {title}: no figures ({played.problem}) | | | |")
        return 0
    counts = (d / "COUNTS.TXT").read_bytes()
    copies = probe_counts(counts, b"copy=")
    rewrites = probe_counts(counts, b"rewrite ")
    stamp_lines = [line for line in counts.split(b"\r\n") if line.startswith((b"start=", b"end="))]
    stamps = counted_run.read_stamps(b"\r\n".join(stamp_lines))
    if len(copies) != RUNS + 1 or len(rewrites) != RUNS or len(stamps) != 2:
        print(f"| {title}: the run did not finish; see {d} | | | |")
        return 0
    rewritten = (c / "SUITE" / "_DAT" / "STELMIDA.DAT").read_bytes()
    if rewritten != data or (c / "COPY512.DAT").read_bytes() != data:
        print(f"| {title}: the rewrite or the copy is not the file; see {c} | | | |")
        return 0
    rewrite = min(rewrites) / len(data)
    anchor = min(copies[1:]) / len(data)
    free_com = (stamps[1].count - stamps[0].count) / len(data)
    read = copies[0] / len(data)
    print(
        f"| {title}, {len(data):,} bytes, {RECORDS:,} records: set_parameter "
        f"| {rewrite:.1f} instructions/byte "
        f"| a copy through one 512-byte buffer: {anchor:.1f} | {rewrite / anchor:.2f} |"
    )
    print(
        f"| {title}: FreeCOM's COPY of the file | {free_com:.1f} instructions/byte "
        f"| the 512-byte copy | {free_com / anchor:.2f} |"
    )
    print(
        f"| {title}: a read of the file in 32 KB blocks | {read:.1f} instructions/byte "
        f"| the 512-byte copy | {read / anchor:.2f} |"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
