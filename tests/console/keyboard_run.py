#!/usr/bin/env python3
"""The keyboard watch on a real console: DOSBox on an X display (Xvfb), keys
sent with xdotool while the background fades in.

Runs VORNI040.EXE from C:\\SUITE of the sample suite, with a stand-in main
program as TOVRIKAN.EXE, and sends one key combination as soon as the
graphics screen is up:

  break   Ctrl+Break: the run stops inside the fade-in with "*Break*" on
          row 1 and the key prompt on row 2; after a key the start-up text
          mode is back, the exit code is 0 and no command has run.
  pause   Ctrl+Pause: the fade stands still (screenshot while paused) with
          no start message yet, also after Caps Lock, Shift and Ctrl+Pause;
          after a letter the run goes on to its end.
  pause_break  the same, ending the pause with Ctrl+Break, which only ends
          the pause.
  ctrl_c  Ctrl+C: no effect; the run goes on to its end.

break_dos320 and pause_dos320 do the same under DOS 3.20 (VER SET), where
the watch hooks INT 09h itself instead of the BIOS's INT 15h intercept.

usage: keyboard_run.py --case CASE --exe VORNI040.EXE --main-program MAINPROB.EXE
                       --suite DIR --artifacts DIR
"""
import pathlib
from functools import partial
import sys
import tempfile
import time

# console_run puts the scenario runner's folder, the engines, on the path.
from console_run import (
    case_parser,
    BACKGROUND,
    HEIGHT,
    WIDTH,
    DosboxConsole,
    console_conf,
    missing,
    pixel,
    play_case,
    report,
    suite_run_batch,
    wait_for,
)
from real_program import batch_file
from suite_drives import suite_drives

ROW = 16  # pixel lines per text row


def run_bat(dos_version, probe=False):
    """Runs the program (under the DOS version given, if any) and writes its
    exit code; with the probe, the keyboard state before and after the run
    goes into D:\\KEYS.TXT, and D:\\DONE.TXT says the batch is through."""
    before = [f"VER SET {dos_version[0]} {dos_version[1]}"] if dos_version else []
    before += ["D:\\KEYPROBE.EXE T"] if probe else []
    after = ["ECHO done> D:\\DONE.TXT"] if probe else []
    return suite_run_batch(probe, before, after + ["PAUSE"])


def drawn_columns(pixels, row, background):
    """The pixel columns of text row `row` (from 1) holding anything but the background."""
    top = (row - 1) * ROW
    return {
        x for y in range(top, top + ROW) for x in range(WIDTH) if pixel(pixels, x, y) != background
    }


class ConsoleRun(DosboxConsole):
    def __init__(self, exe, main_program, suite, artifacts, dos_version=None, probe=None):
        self.artifacts = artifacts
        self.scratch = tempfile.TemporaryDirectory(prefix="vorni-keys-")
        self.work = pathlib.Path(self.scratch.name)
        files = {
            "C:\\SUITE\\VORNI040.EXE": exe,
            "C:\\SUITE\\TOVRIKAN.EXE": main_program,
            "D:\\RUN.BAT": batch_file(run_bat(dos_version, bool(probe))),
        }
        if probe:
            files["D:\\KEYPROBE.EXE"] = probe
        self.c, self.d = suite_drives(self.work / "drives", files, suite)
        conf = self.work / "dosbox.conf"
        conf.write_text(console_conf({"c": self.c, "d": self.d}, "D:\\RUN.BAT"))
        super().__init__(conf)

    def __exit__(self, *exc):
        super().__exit__(*exc)
        self.scratch.cleanup()

    def key(self, key):
        self.screen.key(self.window, key)

    def shot(self, name):
        return self.screen.shot(str(self.artifacts / name))

    def wait_for_graphics(self):
        """The moment the graphics screen is set up: the fade-in begins."""
        wait_for(
            lambda: self.screen.window_size(self.window) == (WIDTH, HEIGHT),
            20,
            "the 640x480 graphics screen",
        )

    def settled(self, name):
        """A screenshot once two in a row, half a second apart, are the same."""
        previous = [None]

        def still():
            time.sleep(0.5)
            pixels = self.shot(name)
            same = pixels == previous[0]
            previous[0] = pixels
            return pixels if same else None

        return wait_for(still, 20, "the screen to stand still")

    def exit_code(self, keys_while_waiting=()):
        """Waits for the exit code, sending each key of `keys_while_waiting` meanwhile."""
        exit_file = self.d / "EXIT.TXT"
        pending = list(keys_while_waiting)

        def ended():
            if exit_file.exists() and exit_file.read_text().strip():
                return exit_file.read_text().strip()
            if pending:
                self.key(pending.pop(0))
            return None

        return int(wait_for(ended, 60, "the program to end"))

    def no_command_ran(self):
        errors = []
        if (self.c / "SUITE" / "MORVAK02.EXE").exists():
            errors.append("the module was copied: a command ran")
        if not (self.c / "SUITE" / "_TMP" / "MORVAK02.EXE").exists():
            errors.append("the staged module is gone: a command ran")
        return errors

    def run_completed(self):
        errors = []
        if not (self.c / "SUITE" / "MORVAK02.EXE").exists():
            errors.append("the module was not installed")
        if not (self.c / "MAINPROB.TXT").exists():
            errors.append("the main program was not started")
        return errors


def text_mode_back(run):
    if run.screen.window_size(run.window) != (640, 400):
        return [
            f"after the run the window is {run.screen.window_size(run.window)}, "
            "not the 80x25 text mode"
        ]
    return []


def case_break(run):
    run.wait_for_graphics()
    run.key("ctrl+Scroll_Lock")
    pixels = run.settled("console-break.png")
    background = pixel(pixels, WIDTH - 1, HEIGHT - 1)
    errors = []
    if background == BACKGROUND:
        errors.append("the fade-in ran to its end: the break did not stop it")
    row1 = drawn_columns(pixels, 1, background)
    row2 = drawn_columns(pixels, 2, background)
    if not row1 or max(row1) >= 7 * 8:
        errors.append(f"row 1 does not hold just *Break* (columns {sorted(row1)[-1:]})")
    # The prompt, 31 characters, reaches past the start message's 17.
    if not row2 or max(row2) < 17 * 8 or max(row2) >= 31 * 8:
        errors.append("row 2 does not hold the key prompt")
    if drawn_columns(pixels, 3, background):
        errors.append("row 3 is not empty")
    code = run.exit_code(["space"])
    if code != 0:
        errors.append(f"exit code {code}, expected 0")
    time.sleep(0.5)
    errors += text_mode_back(run)
    return errors + run.no_command_ran()


def case_pause(run, ending_key="a"):
    run.wait_for_graphics()
    run.key("ctrl+Pause")
    time.sleep(1.0)
    pixels = run.settled("console-paused.png")
    background = pixel(pixels, WIDTH - 1, HEIGHT - 1)
    errors = []
    if background == BACKGROUND:
        errors.append("the fade-in ran to its end: the pause did not hold it")
    if background == (0, 0, 0):
        errors.append("the fade-in had not begun")
    if drawn_columns(pixels, 2, background):
        errors.append("the start message is shown while paused")
    # Keys that do not end a pause.
    for key in ("Caps_Lock", "shift", "ctrl+Pause"):
        run.key(key)
    time.sleep(1.0)
    if run.shot("console-paused-later.png") != pixels:
        errors.append("the screen changed while paused")
    run.key(ending_key)
    code = run.exit_code()
    if code != 0:
        errors.append(f"exit code {code}, expected the main program's 0")
    return errors + run.run_completed()


def case_ctrl_c(run):
    run.wait_for_graphics()
    run.key("ctrl+c")
    code = run.exit_code()
    errors = [] if code == 0 else [f"exit code {code}, expected the main program's 0"]
    return errors + run.run_completed()


# Each case with the DOS version to report: DOS 3.20 makes the watch hook
# the keyboard interrupt itself instead of the BIOS keyboard intercept.
CASES = {
    "break": (case_break, None),
    "break_dos320": (case_break, (3, 20)),
    "pause": (case_pause, None),
    "pause_dos320": (case_pause, (3, 20)),
    "pause_break": (lambda run: case_pause(run, "ctrl+Scroll_Lock"), None),
    "ctrl_c": (case_ctrl_c, None),
}


def main():
    parser = case_parser(__doc__, CASES)
    parser.add_argument("--artifacts", required=True, type=pathlib.Path)
    args = parser.parse_args()
    errors = missing(args.exe, args.main_program)
    args.artifacts.mkdir(parents=True, exist_ok=True)
    check, dos_version = CASES[args.case]
    if not errors:
        run = partial(
            ConsoleRun, args.exe, args.main_program, args.suite, args.artifacts, dos_version
        )
        errors = play_case(run, check)
    return report(errors, f"{args.case}; pictures in {args.artifacts}")


if __name__ == "__main__":
    sys.exit(main())
