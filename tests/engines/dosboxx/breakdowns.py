#!/usr/bin/env python3
"""How often DOSBox-X under Node breaks down, one thing a program does at a
time. Each case is a batch line that EXITPROB.EXE (tests/dos/exit_probe.cpp)
or DOSBox-X's own command interpreter plays LINES_PER_RUN times in one run,
each time with a fresh redirected output file; a run ends at the first
breakdown. Prints, for each case, how many runs broke down and where (the
innermost emulator functions that run.js names).

Usage: breakdowns.py DOS_BUILD_DIR [RUNS [AT_ONCE]]

The runs of all cases are played interleaved, AT_ONCE at a time (default 6,
as many as the scenario tests run side by side), so that every case meets the
same load: the breakdowns come more often on a loaded machine. A figure, not
a test: the counts vary from one measurement to the next."""
import collections
import random
import shutil
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

TOP = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(TOP / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import engine_dosboxx  # noqa: E402
from real_program import EXIT_FILE  # noqa: E402

LINES_PER_RUN = 10
TIMEOUT_S = 120
COPY = "copy A.DAT B.DAT"
ANSI_ON = "[dos]\nansi.sys=true\n"

# (batch line with {k} for the output file's number, extra configuration)
CASES = (
    ("EXITPROB w > D:\\OUT{k}.TXT", ""),
    ("EXITPROB o > D:\\OUT{k}.TXT", ""),
    (f"EXITPROB wx {COPY} > D:\\OUT{{k}}.TXT", ""),
    (f"EXITPROB wmxg {COPY} > D:\\OUT{{k}}.TXT", ""),
    (f"EXITPROB wtx {COPY} > D:\\OUT{{k}}.TXT", ""),
    (f"EXITPROB wdx {COPY} > D:\\OUT{{k}}.TXT", ""),
    ("EXITPROB x rem > D:\\OUT{k}.TXT", ""),
    (f"EXITPROB wx {COPY}", ""),
    ("EXITPROB f", ""),
    ("EXITPROB fc", ""),
    (f"COMMAND /C {COPY} > D:\\OUT{{k}}.TXT", ""),
    ("REM", ""),
    ("REM", ANSI_ON),
)


def batch(line: str) -> bytes:
    lines = ["@echo off", "C:"] + [line.format(k=k) for k in range(LINES_PER_RUN)]
    lines.append(f"echo done > D:\\{EXIT_FILE}")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def play(engine, probe: bytes, case: tuple[str, str], scratch: Path) -> str:
    """One run of a case: "" when it ran through, else where it broke down."""
    line, extra_conf = case
    work = Path(tempfile.mkdtemp(dir=scratch))
    c, d = work / "c", work / "d"
    c.mkdir()
    d.mkdir()
    (c / "EXITPROB.EXE").write_bytes(probe)
    (c / "A.DAT").write_bytes(b"copied by the command interpreter\r\n")
    (d / "RUN.BAT").write_bytes(batch(line))
    conf = work / "dosboxx.conf"
    conf.write_text(
        engine_dosboxx.CONF_HEAD
        + extra_conf
        + "[autoexec]\nmount c c\nmount d d\ncall D:\\RUN.BAT\n"
    )
    status, output = engine.play(conf, c, d, work, TIMEOUT_S)
    shutil.rmtree(work)
    if status == 0:
        return ""
    if status != engine_dosboxx.EMULATOR_BROKE:
        return f"run.js status {status}"
    found = engine_dosboxx.BREAKDOWN_LINES.search(output)
    if not found:
        return "a breakdown run.js could not name"
    frames = " < ".join(found.group(2).split(" < ")[:2])
    return f"{found.group(1)}: {frames}"


def main() -> int:
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 24
    at_once = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    engine = engine_dosboxx.DosboxXEngine(build / "VORNI040.EXE")
    problem = engine.problem()
    if problem:
        print(problem)
        return 1
    probe = (build / "EXITPROB.EXE").read_bytes()
    order = [case for case in CASES for _ in range(runs)]
    random.shuffle(order)
    with tempfile.TemporaryDirectory(prefix="vorni-breakdowns-") as scratch:
        with ThreadPoolExecutor(at_once) as pool:
            outcomes = list(
                pool.map(lambda case: (case, play(engine, probe, case, Path(scratch))), order)
            )
    print(f"{runs} runs per case, each playing its line {LINES_PER_RUN} times,", end=" ")
    print(f"{at_once} runs at a time")
    for case in CASES:
        found = collections.Counter(where for played, where in outcomes if played == case and where)
        line, extra_conf = case
        title = line.format(k="k") + ("  (ANSI.SYS on)" if extra_conf else "")
        print(f"{sum(found.values()):4} of {runs} broke down  {title}")
        for where, count in found.most_common():
            print(f"{'':26}{count} x {where}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
