#!/usr/bin/env python3
"""The console runs' cell reader on pictures of the simulated PC: the start
and end messages drawn with the code page 737 font read as their letters in
every cell, and drawn as a stock VGA draws them (--font cp437) in no cell
whose glyph differs there.

usage: cp737_cells_test.py VORNI_SIM SAMPLE_SUITE_DIR
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

from console_run import BACKGROUND, HEIGHT, WHITE, WIDTH, report
from cp737_cells import (
    END_MESSAGE,
    START_MESSAGE,
    end_message_failures,
    reference_glyphs,
    start_message_failures,
)

# Each message, its reader and the picture it is read in.
MESSAGES = [(START_MESSAGE, start_message_failures, 0), (END_MESSAGE, end_message_failures, -1)]


def pixels_of(png):
    raw = subprocess.run(
        ["convert", str(png), "-depth", "8", "rgb:-"], check=True, capture_output=True
    ).stdout
    return [tuple(raw[i : i + 3]) for i in range(0, len(raw), 3)]


def faded_in_frames(sim, suite, work, font):
    """The run's pictures on the faded-in background, in order."""
    drive, frames = work / font / "C", work / font / "frames"
    shutil.copytree(suite, drive)
    subprocess.run(
        [sim, "--drive", f"C={drive}", "--cwd", "C:\\SUITE", "--font", font, "--frames", frames],
        check=True,
        capture_output=True,
    )
    pictures = [pixels_of(png) for png in sorted(frames.glob("frame-*.png"))]
    return [p for p in pictures if len(p) == WIDTH * HEIGHT and p[-1] == BACKGROUND]


def main():
    sim, suite = sys.argv[1], pathlib.Path(sys.argv[2])
    glyphs = reference_glyphs()
    errors = []
    with tempfile.TemporaryDirectory(prefix="vorni-cells-") as scratch:
        for font in ("cp737", "cp437"):
            frames = faded_in_frames(sim, suite, pathlib.Path(scratch), font)
            if not frames:
                errors.append(f"{font}: no picture on the faded-in background")
                continue
            for text, read, which in MESSAGES:
                failed = read(frames[which], WIDTH, WHITE, glyphs)
                differing = [c for c in text if c.encode("cp737").decode("cp437") != c]
                if font == "cp737" and failed:
                    errors += [f"cp737: {e}" for e in failed]
                if font == "cp437" and len(failed) != len(differing):
                    errors.append(
                        f"cp437: {len(failed)} of the {len(differing)} cells of {text!r} whose "
                        "glyph differs read wrong"
                    )
    return report(errors, "the messages read in code page 737 and not as code page 437 draws them")


if __name__ == "__main__":
    sys.exit(main())
