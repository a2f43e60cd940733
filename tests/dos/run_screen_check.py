#!/usr/bin/env python3
"""Runs SCRCHECK.EXE (screen_check.cpp) in DOSBox 0.74, headless, and shows
its report: each start-up layout must come back after the graphics screen.

Usage: run_screen_check.py SCRCHECK.EXE
Exit status 0 when every layout came back, 1 otherwise."""

import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
from engine_dosbox import DosboxEngine  # noqa: E402
from real_program import EXIT_FILE, batch_file, exit_code_lines, read_exit_file  # noqa: E402
from scenario import Setup  # noqa: E402


def main():
    exe = Path(sys.argv[1])
    if not exe.is_file():
        print(f"FAIL: {exe} is missing; build the DOS programs first")
        return 1
    with tempfile.TemporaryDirectory(prefix="vorni-screen-check-") as scratch:
        work = Path(scratch)
        c, d = work / "c", work / "d"
        c.mkdir()
        d.mkdir()
        (c / "SCRCHECK.EXE").write_bytes(exe.read_bytes())
        batch = ["@echo off", "C:", "SCRCHECK.EXE", *exit_code_lines(f"D:\\{EXIT_FILE}")]
        (d / "RUN.BAT").write_bytes(batch_file(batch))
        played = DosboxEngine(exe).play_drives(Setup(), c, d, work, 120)
        report = (
            (c / "SCREEN.TXT").read_text(errors="replace") if (c / "SCREEN.TXT").exists() else ""
        )
        code = read_exit_file(d / EXIT_FILE, played.log).exit_code
    print(report or f"(no SCREEN.TXT) {played.problem or ''}\n", end="")
    print(f"exit code {code}")
    return 0 if code == 0 and "WRONG" not in report else 1


if __name__ == "__main__":
    sys.exit(main())
