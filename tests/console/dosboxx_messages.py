#!/usr/bin/env python3
"""The start and end messages on DOSBox-X (headless under Node) as a Greek
user's DOS shows them: code page 737 loaded with the engine's KEYB line, the
whole upgrade of the sample suite, and the last picture of the graphics
screen, taken before the text mode is back, read against a code page 737
font (cp737_cells.py): the start message on row 2, the end message as the
lowest text in colour 15. The picture is kept in the artefacts directory.

usage: dosboxx_messages.py --exe VORNI040.EXE --main-program MAINPROB.EXE
                           --suite DIR --artifacts DIR
"""
import argparse
import pathlib
import subprocess
import sys
import tempfile

# console_run puts the scenario runner's folder, the engines, on the path.
from console_run import HEIGHT, WHITE, WIDTH, missing, report, suite_run_batch
from cp737_cells import end_message_failures, reference_glyphs, start_message_failures
from engine_dosbox import GREEK_SCREEN
from engine_dosboxx import DosboxXEngine
from real_program import EXIT_FILE, batch_file
from scenario import Setup
from suite_drives import suite_drives

TIMEOUT_S = 120


def run_upgrade(args, work):
    """The failures of one run; the picture it leaves is read afterwards."""
    screen = work / "screen.rgb"
    files = {
        "C:\\SUITE\\VORNI040.EXE": args.exe,
        "C:\\SUITE\\TOVRIKAN.EXE": args.main_program,
        "D:\\RUN.BAT": batch_file(suite_run_batch(False, before=[GREEK_SCREEN])),
    }
    c, d = suite_drives(work / "drives", files, args.suite)
    engine = DosboxXEngine(args.exe, screen=screen)
    played = engine.play_drives(Setup(), c, d, work, TIMEOUT_S)
    if played.problem:
        return [played.problem]
    code = (d / EXIT_FILE).read_text().strip() if (d / EXIT_FILE).exists() else "none"
    errors = [] if code == "0" else [f"exit code {code}, expected the main program's 0"]
    raw = screen.read_bytes() if screen.exists() else b""
    if len(raw) != WIDTH * HEIGHT * 3:
        return errors + ["no picture of the 640x480 screen"]
    picture = args.artifacts / "console-dosboxx-messages.png"
    size = f"{WIDTH}x{HEIGHT}"
    subprocess.run(["convert", "-size", size, "-depth", "8", f"rgb:{screen}", picture], check=True)
    pixels = [tuple(raw[i : i + 3]) for i in range(0, len(raw), 3)]
    glyphs = reference_glyphs()
    for name, read in (("start", start_message_failures), ("end", end_message_failures)):
        errors += [f"{name} message: {e}" for e in read(pixels, WIDTH, WHITE, glyphs)]
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for option in ("--exe", "--main-program", "--suite", "--artifacts"):
        parser.add_argument(option, required=True, type=pathlib.Path)
    args = parser.parse_args()
    args.artifacts.mkdir(parents=True, exist_ok=True)
    engine = DosboxXEngine(args.exe)
    errors = [engine.problem()] if engine.problem() else missing(args.exe, args.main_program)
    if not errors:
        with tempfile.TemporaryDirectory(prefix="vorni-dosboxx-messages-") as scratch:
            errors = run_upgrade(args, pathlib.Path(scratch))
    return report(
        errors, f"start and end messages in code page 737 on DOSBox-X; picture in {args.artifacts}"
    )


if __name__ == "__main__":
    sys.exit(main())
