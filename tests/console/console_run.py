#!/usr/bin/env python3
"""The program on a real console: DOSBox on an X display (Xvfb).

Runs VORNI040.EXE in a directory without "path.dat", so that the run stops
right after the fade-in and the start message, at the key prompt. Code page
737 is loaded first (KEYB GK 737), as on a Greek user's DOS. Takes a
screenshot there and checks it by pixel and the message's cells against a
code page 737 font, sends a key with xdotool, and after the program has
ended takes another and checks that the start-up text mode is back. The
screenshots are kept in the artefacts directory.

usage: console_run.py --exe VORNI040.EXE --artifacts DIR
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
from engine_dosbox import GREEK_SCREEN, dosbox_conf  # noqa: E402
from real_program import batch_file, exit_code_lines  # noqa: E402
from cp737_cells import reference_glyphs, start_message_failures  # noqa: E402

WIDTH, HEIGHT = 640, 480
BACKGROUND = (255, 150, 150)  # (63, 37, 37) as DOSBox shows 6-bit DAC values
WHITE = (255, 255, 255)  # colour 15
MESSAGE_TOP, MESSAGE_BOTTOM = 16, 31  # pixel lines of row 2
MESSAGE_RIGHT = 17 * 8 - 1  # last pixel column of column 17


class Failure(Exception):
    pass


def start_xvfb():
    """Xvfb on a display number of its own choosing (-displayfd), which it
    writes once it takes connections: runs side by side never share one, and
    no client comes before the server is up. Returns the process and the
    number. Without -noreset the server resets when its last client leaves
    and refuses whoever connects meanwhile: DOSBox, whose SDL opens the
    display twice at start-up, or an xdotool that looks for its window."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "800x600x24"],
        pass_fds=(write_end,),
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        display = numbers.readline().strip()
    if not display:
        xvfb.kill()
        xvfb.wait()
        raise Failure("Xvfb did not start")
    return xvfb, int(display)


def wait_for(condition, seconds, what, every_s=0.2):
    """The first true value of condition(), tried every every_s seconds;
    Failure after seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(every_s)
    raise Failure(f"timed out waiting for {what}")


def stop(*processes) -> None:
    """Ends each process that was started and still runs."""
    for process in processes:
        if process and process.poll() is None:
            process.kill()
            process.wait()


def console_conf(drives: dict, batch: str) -> str:
    """DOSBox at its own pace (the pictures and keys are timed against it)
    with the drives (letter -> host directory) mounted, calling batch."""
    mounts = [f"mount {letter} {path}" for letter, path in drives.items()]
    return dosbox_conf(mounts + ["c:", f"CALL {batch}", "exit"], cycles=None)


class DosboxConsole:
    """DOSBox with a configuration on an X display of its own: its screen
    and window while it runs; DOSBox and the display end with it."""

    def __init__(self, conf):
        self.conf = conf
        self.xvfb = self.dosbox = None

    def __enter__(self):
        self.xvfb, display = start_xvfb()
        self.screen = Screen(f":{display}")
        try:
            self.dosbox, self.window = self.screen.start_dosbox(self.conf)
        except BaseException:
            stop(self.xvfb)
            raise
        return self

    def __exit__(self, *exc):
        stop(self.dosbox, self.xvfb)


def suite_run_batch(probe: bool, before=(), after=()) -> list[str]:
    """Runs VORNI040.EXE from C:\\SUITE and writes its exit code into
    D:\\EXIT.TXT, with the lines before and after; with probe, KEYPROBE.EXE
    writes the BIOS's keyboard state before and after the run into
    D:\\KEYS.TXT (PROBE_LOG only for it: the stand-in main program reads it
    too)."""
    keys = ["set PROBE_LOG=D:\\KEYS.TXT", "D:\\KEYPROBE.EXE F", "set PROBE_LOG="] if probe else []
    run = ["VORNI040.EXE", *exit_code_lines("D:\\EXIT.TXT")]
    return ["@echo off", "C:", "cd \\SUITE", *before, *keys, *run, *keys, *after]


def case_parser(doc: str, cases) -> argparse.ArgumentParser:
    """The options of a console run of the program on the sample suite: the
    case, the program, the stand-in main program and the suite."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("--case", required=True, choices=sorted(cases))
    for option in ("--exe", "--main-program", "--suite"):
        parser.add_argument(option, required=True, type=pathlib.Path)
    return parser


def play_case(make_run, check) -> list[str]:
    """The failures that check finds on the run make_run() gives, started
    and ended around it; a Failure on the way is the one."""
    try:
        with make_run() as run:
            return check(run)
    except Failure as failure:
        return [str(failure)]


def missing(*programs) -> list[str]:
    """A failure for each program file that is not there."""
    return [f"{p} is missing; build the DOS programs first" for p in programs if not p.is_file()]


def report(errors: list[str], passed: str) -> int:
    """Prints each failure, or the line saying what passed; the exit status."""
    for error in errors:
        print(f"FAIL: {error}", file=sys.stderr)
    if not errors:
        print(f"PASS: {passed}")
    return 1 if errors else 0


class Screen:
    """An X display (its name, ":1") that DOSBox is shown on."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)

    def shot(self, path):
        subprocess.run(
            ["import", "-window", "root", "-crop", f"{WIDTH}x{HEIGHT}+0+0", path],
            env=self.env,
            check=True,
            capture_output=True,
        )
        raw = subprocess.run(
            ["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True
        ).stdout
        return [tuple(raw[i : i + 3]) for i in range(0, len(raw), 3)]

    def start_dosbox(self, conf):
        """DOSBox with the configuration, on this display; the process and its
        window. A DOSBox that cannot open the display ends before it has run
        anything, and is started again. SDL is held to X11: left to choose, it
        falls back to libcaca when the display does not answer, and that
        DOSBox runs on with no window."""
        for _ in range(5):
            dosbox = subprocess.Popen(
                ["dosbox", "-conf", str(conf)],
                env=dict(self.env, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11"),
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
            window = wait_for(
                lambda: dosbox.poll() is not None or self.window(), 60, "the DOSBox window"
            )
            if window is not True:
                return dosbox, window
            time.sleep(0.2)
        raise Failure("DOSBox could not open the X display")

    def pixels(self):
        """The screen's pixels, as shot() gives them, without a picture file."""
        raw = subprocess.run(
            ["import", "-window", "root", "-crop", f"{WIDTH}x{HEIGHT}+0+0", "-depth", "8", "rgb:-"],
            env=self.env,
            check=True,
            capture_output=True,
        ).stdout
        return [tuple(raw[i : i + 3]) for i in range(0, len(raw), 3)]

    def window(self):
        out = subprocess.run(
            ["xdotool", "search", "--class", "dosbox"], env=self.env, capture_output=True, text=True
        ).stdout.split()
        return out[0] if out else None

    def window_size(self, window):
        out = subprocess.run(
            ["xdotool", "getwindowgeometry", window],
            env=self.env,
            capture_output=True,
            text=True,
            check=True,
        ).stdout
        size = out.split("Geometry:")[1].split()[0]
        return tuple(int(v) for v in size.split("x"))

    def key(self, window, key):
        subprocess.run(["xdotool", "windowfocus", window, "key", key], env=self.env, check=True)


def pixel(pixels, x, y):
    return pixels[y * WIDTH + x]


def check_start_message(pixels):
    """Row 1 empty, row 2 columns 1-17 the message in colour 15 on colour 0,
    its letters those of code page 737."""
    errors = []
    if any(pixel(pixels, x, y) != BACKGROUND for y in range(0, MESSAGE_TOP) for x in range(WIDTH)):
        errors.append("row 1 is not empty background")
    band = [(x, y) for y in range(MESSAGE_TOP, MESSAGE_BOTTOM + 1) for x in range(WIDTH)]
    odd = {pixel(pixels, x, y) for x, y in band} - {BACKGROUND, WHITE}
    if odd:
        errors.append(f"row 2 holds colours other than 15 and the background: {sorted(odd)[:4]}")
    white = [(x, y) for x, y in band if pixel(pixels, x, y) == WHITE]
    if not white:
        errors.append("no white pixels in row 2")
    if any(x > MESSAGE_RIGHT for x, _ in white):
        errors.append("white pixels in row 2 right of column 17")
    if any(x < 8 for x, _ in white):
        errors.append("column 1 of row 2 is not the blank")
    if not any(x >= MESSAGE_RIGHT - 7 for x, _ in white):
        errors.append("nothing drawn in column 17 of row 2")
    bottom = [(x, y) for y in range(HEIGHT - 64, HEIGHT) for x in range(WIDTH)]
    if any(pixel(pixels, x, y) != BACKGROUND for x, y in bottom):
        errors.append("the lower screen is not the faded-in background")
    return errors + start_message_failures(pixels, WIDTH, WHITE, reference_glyphs())


class ConsoleRun(DosboxConsole):
    """VORNI040.EXE alone on drive C, started by C:\\RUN.BAT, which pauses
    after it."""

    def __init__(self, exe, artifacts):
        self.artifacts = artifacts
        self.scratch = tempfile.TemporaryDirectory(prefix="vorni-console-")
        work = pathlib.Path(self.scratch.name)
        self.drive = work / "c"
        self.drive.mkdir()
        (self.drive / "VORNI040.EXE").write_bytes(exe.read_bytes())
        batch = ["@echo off", GREEK_SCREEN, "VORNI040.EXE", *exit_code_lines("EXIT.TXT"), "PAUSE"]
        (self.drive / "RUN.BAT").write_bytes(batch_file(batch))
        conf = work / "dosbox.conf"
        conf.write_text(console_conf({"c": self.drive}, "RUN.BAT"))
        super().__init__(conf)

    def __exit__(self, *exc):
        super().__exit__(*exc)
        self.scratch.cleanup()


def check_run(console):
    screen, window, drive, artifacts = (
        console.screen,
        console.window,
        console.drive,
        console.artifacts,
    )

    # The key prompt: the background faded in and the screen stays still.
    first = artifacts / "console-start-message.png"
    previous = None

    def settled():
        nonlocal previous
        pixels = screen.shot(str(first))
        still = pixels == previous and pixel(pixels, WIDTH - 1, HEIGHT - 1) == BACKGROUND
        previous = pixels
        return pixels if still else None

    pixels = wait_for(settled, 30, "the screen at the key prompt")
    errors = check_start_message(pixels)
    if screen.window_size(window) != (WIDTH, HEIGHT):
        errors.append(f"window is {screen.window_size(window)}, not the 640x480 mode")

    screen.key(window, "space")
    code = wait_for(
        lambda: (drive / "EXIT.TXT").exists() and (drive / "EXIT.TXT").read_text(),
        20,
        "the program to end",
    )
    if code.strip() != "255":
        errors.append(f"exit code {code.strip()}, expected 255 (failure stop)")
    time.sleep(0.5)
    second = artifacts / "console-after-run.png"
    after = screen.shot(str(second))
    if screen.window_size(window) != (640, 400):
        errors.append(
            f"after the run the window is {screen.window_size(window)}, not the 80x25 text mode"
        )
    if BACKGROUND in set(after):
        errors.append("after the run the faded background is still shown")
    if not any(pixel(after, x, y) == (170, 170, 170) for y in range(16) for x in range(WIDTH)):
        errors.append("after the run the batch file's text is not on the first line")
    screen.key(window, "space")
    try:
        console.dosbox.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True, type=pathlib.Path)
    parser.add_argument("--artifacts", required=True, type=pathlib.Path)
    args = parser.parse_args()
    errors = missing(args.exe)
    args.artifacts.mkdir(parents=True, exist_ok=True)
    if not errors:
        errors = play_case(lambda: ConsoleRun(args.exe, args.artifacts), check_run)
    return report(
        errors, f"start message, background and restored text mode; pictures in {args.artifacts}"
    )


if __name__ == "__main__":
    sys.exit(main())
