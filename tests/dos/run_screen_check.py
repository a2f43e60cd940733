#!/usr/bin/env python3
"""Runs SCRCHECK.EXE (screen_check.cpp) in DOSBox 0.74, headless, and shows
its report: each start-up layout must come back after the graphics screen.

Usage: run_screen_check.py SCRCHECK.EXE
Exit status 0 when every layout came back, 1 otherwise."""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

LADDER = [f"IF ERRORLEVEL {n} GOTO E{n}" for n in range(10, -1, -1)]
LABELS = [line for n in range(10, -1, -1) for line in (f":E{n}", f"ECHO {n}> EXIT.TXT", "GOTO END")]


def main():
    exe = Path(sys.argv[1])
    if not exe.is_file():
        print(f"FAIL: {exe} is missing; build the DOS programs first")
        return 1
    work = Path(tempfile.mkdtemp(prefix="vorni-screen-check-"))
    try:
        drive = work / "c"
        drive.mkdir()
        shutil.copy(exe, drive / "SCRCHECK.EXE")
        (drive / "RUN.BAT").write_bytes(
            "\r\n".join(["@ECHO OFF", "SCRCHECK.EXE"] + LADDER + LABELS + [":END", ""]).encode(
                "ascii"
            )
        )
        conf = work / "dosbox.conf"
        conf.write_text(
            "\n".join(
                [
                    "[mixer]",
                    "nosound=true",
                    "[speaker]",
                    "pcspeaker=false",
                    "[autoexec]",
                    f"mount c {drive}",
                    "c:",
                    "CALL RUN.BAT",
                    "exit",
                    "",
                ]
            )
        )
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        subprocess.run(
            ["dosbox", "-conf", str(conf)],
            env=env,
            timeout=120,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        report = (
            (drive / "SCREEN.TXT").read_text(errors="replace")
            if (drive / "SCREEN.TXT").exists()
            else "(no SCREEN.TXT)\n"
        )
        code = (drive / "EXIT.TXT").read_text().strip() if (drive / "EXIT.TXT").exists() else "?"
        print(report, end="")
        print(f"exit code {code}")
        return 0 if code == "0" and "WRONG" not in report else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
