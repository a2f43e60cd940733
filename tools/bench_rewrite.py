#!/usr/bin/env python3
"""The rewrite of a 1 MB parameter file in DOSBox against DOSBox's own COPY
of the same file, in the same DOSBox run. The sample suite gets a parameter
file of about 1 MB ("ekdosi" and "diefth" first, then settings); the stand-in
interpreter TIMEPROB.EXE logs a line before and after each command. The COPY
is timed around its own command line; the rewrite is the time between the
end of the upgrade's fourth command and the start of its fifth, which holds
the append, the version read, set_parameter (the rewrite) and get_parameter
(which stops at the second record). DOSBox's COPY is native code that no
DOS clock tick sees, so both are timed on the host's clock: the moment each
log line reaches the host file, polled while DOSBox runs. Prints a table
row: figure | value | against | ratio.

Usage: bench_rewrite.py DOS_BUILD_DIR WORK_DIR"""
import re
import subprocess
import sys
import time
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
from engine_dosbox import autoexec, dosbox_conf, headless_environment  # noqa: E402
from real_program import batch_file  # noqa: E402
from scenario import Setup  # noqa: E402
from suite_drives import suite_drives  # noqa: E402

records = [b'"ekdosi","4.00","version"', b'"diefth","C:\\DOWN\\","archives"']
size = sum(len(r) + 2 for r in records)
number = 0
while size < 1 << 20:
    record = b'"param%d","3.10","setting number %d of the suite"' % (number, number)
    records.append(record)
    size += len(record) + 2
    number += 1

build, work = Path(sys.argv[1]), Path(sys.argv[2])
batch = [
    "@echo off",
    "C:",
    "set PROBE_LOG=D:\\TIMES.TXT",
    "C:\\TIMEPROB.EXE /C copy C:\\SUITE\\_DAT\\STELMIDA.DAT D:\\COPY.DAT",
    "set COMSPEC=C:\\TIMEPROB.EXE",
    "cd \\SUITE",
    "VORNI040.EXE > D:\\OUT.TXT",
]
c, d = suite_drives(
    work,
    {
        "C:\\SUITE\\VORNI040.EXE": build / "VORNI040.EXE",
        "C:\\TIMEPROB.EXE": build / "TIMEPROB.EXE",
        "C:\\SUITE\\_DAT\\STELMIDA.DAT": b"\r\n".join(records) + b"\r\n",
        "D:\\RUN.BAT": batch_file(batch),
    },
)
parameter_file = c / "SUITE" / "_DAT" / "STELMIDA.DAT"
conf = work / "dosbox.conf"
conf.write_text(dosbox_conf(autoexec(Setup(), c, d)))
times = d / "TIMES.TXT"
seen = []  # (host seconds, size of the log then)
dosbox = subprocess.Popen(
    ["dosbox", "-conf", str(conf)],
    env=headless_environment(),
    stdout=subprocess.DEVNULL,
    stderr=subprocess.DEVNULL,
)
deadline = time.monotonic() + 300
while dosbox.poll() is None and time.monotonic() < deadline:
    size_now = times.stat().st_size if times.exists() else 0
    if not seen or seen[-1][1] != size_now:
        seen.append((time.monotonic(), size_now))
    time.sleep(0.001)
if dosbox.poll() is None:
    dosbox.kill()
    sys.exit("bench_rewrite: DOSBox did not end")

log = times.read_bytes()
line_ends = [m.end() for m in re.finditer(rb"\r\n", log)]
# When each log line was there: the first poll that saw the file that long.
at = [next(t for t, n in seen if n >= end) for end in line_ends]
lines = log.split(b"\r\n")
starts = [at[i] for i, line in enumerate(lines[: len(at)]) if line.startswith(b"start=")]
ends = [at[i] for i, line in enumerate(lines[: len(at)]) if line.startswith(b"end=")]
if len(starts) < 6 or len(ends) < 5:
    sys.exit(f"bench_rewrite: the run did not reach the archive purge; see {d}")
copy_s = ends[0] - starts[0]
rewrite_s = starts[5] - ends[4]
rewritten = parameter_file.read_bytes()
if b'"diahir"' not in rewritten or len(rewritten) < size:
    sys.exit("bench_rewrite: the parameter file was not rewritten")
print(
    f"| parameter file rewrite, {size / (1 << 20):.2f} MB, DOSBox | {rewrite_s:.2f} s "
    f"| DOSBox's COPY of it: {copy_s:.3f} s | {rewrite_s / copy_s:.0f}x |"
)
