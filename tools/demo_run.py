#!/usr/bin/env python3
"""Runs VORNI040.EXE from C:\\SUITE in DOSBox on the demo's drives and takes
the screenshots: DOSBox shows a window on the display in DISPLAY, or runs
under Xvfb when there is none.

The demo's command interpreter is the stand-in CMDPROBE.EXE and its main
program the stand-in MAINPROB.EXE (tests/dos/), both told to wait for a key
(PROBE_WAIT): the first command waits right after the start message, the
last one ("del vorni*.*") after the end message, and the main program after
it has shown what it was started with. At each wait the demo takes a
picture, then types a key with xdotool. The exit code lands in D:\\EXIT.TXT.

Usage: demo_run.py DEMO_DIR"""
import os
import subprocess
import sys
import time
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "scenarios" / "runner"))
sys.path.insert(0, str(TOP / "tests" / "console"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
from console_run import Failure, Screen, start_xvfb  # noqa: E402
from engine_dosbox import GREEK_SCREEN, autoexec, dosbox_conf  # noqa: E402
from real_program import batch_file, exit_code_lines  # noqa: E402
from scenario import Setup  # noqa: E402

demo = Path(sys.argv[1])
shots = demo / "shots"
commands_log = demo / "c" / "CMDPROBE.TXT"
main_log = demo / "c" / "MAINPROB.TXT"
TIMEOUT_S = 120

# A Greek DOS: code page 737 on the screen, as the messages' bytes are.
batch = [
    "@echo off",
    GREEK_SCREEN,
    "C:",
    "cd \\SUITE",
    "set COMSPEC=C:\\CMDPROBE.EXE",
    "set PROBE_COMSPEC=Z:\\COMMAND.COM",
    "set PROBE_WAIT=1",
    "set PROBE_SHOW=1",
    "set PROBE_EXIT=7",
    "VORNI040.EXE /demo C:START.TXT",
    *exit_code_lines("D:\\EXIT.TXT"),
]
(demo / "d" / "RUN.BAT").write_bytes(batch_file(batch))
conf = demo / "dosbox.conf"
conf.write_text(dosbox_conf(autoexec(Setup(), demo / "c", demo / "d")))

xvfb = None
display = os.environ.get("DISPLAY")
if not display:
    xvfb, number = start_xvfb()
    display = f":{number}"
screen = Screen(display)


def screenshot(name):
    time.sleep(0.5)  # let the window show the last output
    screen.shot(str(shots / name))


def count_in(path, text):
    """How many times text stands in the file at path so far."""
    try:
        return path.read_bytes().count(text)
    except FileNotFoundError:
        return 0


def wait_for(condition, box, deadline):
    while not condition():
        if box.poll() is not None or time.time() > deadline:
            return False
        time.sleep(0.2)
    return True


try:
    box, window = screen.start_dosbox(conf)
    deadline = time.time() + TIMEOUT_S
    # Six commands: four install lines, the purge, the self-removal.
    pictures = {1: "after-start-message.png", 6: "after-end-message.png"}
    for command in range(1, 7):
        if not wait_for(lambda: count_in(commands_log, b"tail=[") >= command, box, deadline):
            break
        if command in pictures:
            screenshot(pictures[command])
        screen.key(window, "space")
    if wait_for(lambda: count_in(main_log, b"\n") >= 1, box, deadline):
        time.sleep(1)
        screenshot("main-program.png")
        screen.key(window, "space")
    try:
        box.wait(timeout=max(1, deadline - time.time()))
    except subprocess.TimeoutExpired:
        box.kill()
        print(f"DOSBox did not end within {TIMEOUT_S} s")
except Failure as failure:
    print(failure)
finally:
    if xvfb:
        xvfb.terminate()
