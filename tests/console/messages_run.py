#!/usr/bin/env python3
"""The start and end messages as a Greek user's DOS shows them: DOSBox on an
X display (Xvfb) with code page 737 loaded (KEYB GK 737), the whole upgrade
of the sample suite.

The command interpreter is the stand-in CMDPROBE.EXE, told to wait for a
key before each command (PROBE_WAIT): the first command waits with the start
message on the screen, the last ("del vorni*.*") with the end message as the
lowest text. At each the run takes a screenshot and reads the message's
cells against a code page 737 font (cp737_cells.py).

usage: messages_run.py --exe VORNI040.EXE --main-program MAINPROB.EXE
                       --interpreter CMDPROBE.EXE --suite DIR --artifacts DIR
"""
import argparse
import pathlib
import sys
import tempfile
import time

from console_run import (
    WHITE,
    WIDTH,
    DosboxConsole,
    console_conf,
    missing,
    play_case,
    report,
    suite_run_batch,
    wait_for,
)
from cp737_cells import end_message_failures, reference_glyphs, start_message_failures
from engine_dosbox import GREEK_SCREEN
from real_program import batch_file
from suite_drives import suite_drives

COMMANDS = 6  # four install lines, the purge, the self-removal
INTERPRETER = [
    "SET COMSPEC=C:\\CMDPROBE.EXE",
    "SET PROBE_COMSPEC=Z:\\COMMAND.COM",
    "SET PROBE_WAIT=1",
]


class MessagesRun(DosboxConsole):
    """The sample suite's upgrade with the interpreter probe waiting before
    each command and the main program after it has started."""

    def __init__(self, args):
        self.artifacts = args.artifacts
        self.scratch = tempfile.TemporaryDirectory(prefix="vorni-messages-")
        work = pathlib.Path(self.scratch.name)
        batch = suite_run_batch(False, before=[GREEK_SCREEN, *INTERPRETER])
        files = {
            "C:\\SUITE\\VORNI040.EXE": args.exe,
            "C:\\SUITE\\TOVRIKAN.EXE": args.main_program,
            "C:\\CMDPROBE.EXE": args.interpreter,
            "D:\\RUN.BAT": batch_file(batch),
        }
        self.c, self.d = suite_drives(work / "drives", files, args.suite)
        conf = work / "dosbox.conf"
        conf.write_text(console_conf({"c": self.c, "d": self.d}, "D:\\RUN.BAT"))
        super().__init__(conf)

    def __exit__(self, *exc):
        super().__exit__(*exc)
        self.scratch.cleanup()


def check_messages(run):
    log = run.c / "CMDPROBE.TXT"
    glyphs = reference_glyphs()
    errors = []
    for command in range(1, COMMANDS + 1):
        wait_for(
            lambda: log.exists() and log.read_bytes().count(b"tail=[") >= command,
            60,
            f"command {command}",
        )
        if command in (1, COMMANDS):
            time.sleep(0.5)  # the window shows the last output
            name = "start" if command == 1 else "end"
            pixels = run.screen.shot(str(run.artifacts / f"console-greek-{name}-message.png"))
            check = start_message_failures if command == 1 else end_message_failures
            errors += check(pixels, WIDTH, WHITE, glyphs)
        run.screen.key(run.window, "space")
    # The main program waits for a key too.
    wait_for(
        lambda: (run.d / "EXIT.TXT").exists() or run.screen.key(run.window, "space"),
        30,
        "the run to end",
    )
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for option in ("--exe", "--main-program", "--interpreter", "--suite", "--artifacts"):
        parser.add_argument(option, required=True, type=pathlib.Path)
    args = parser.parse_args()
    errors = missing(args.exe, args.main_program, args.interpreter)
    args.artifacts.mkdir(parents=True, exist_ok=True)
    if not errors:
        errors = play_case(lambda: MessagesRun(args), check_messages)
    return report(errors, f"start and end messages in code page 737; pictures in {args.artifacts}")


if __name__ == "__main__":
    sys.exit(main())
