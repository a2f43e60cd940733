#!/usr/bin/env python3
"""The program on a real console: DOSBox on an X display (Xvfb).

Runs VORNI040.EXE in a directory without "path.dat", so that the run stops
right after the fade-in and the start message, at the key prompt. Takes a
screenshot there and checks it by pixel, sends a key with xdotool, and after
the program has ended takes another and checks that the start-up text mode
is back. The screenshots are kept in the artefacts directory.

usage: console_run.py --exe VORNI040.EXE --artifacts DIR
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 640, 480
BACKGROUND = (255, 150, 150)  # (63, 37, 37) as DOSBox shows 6-bit DAC values
WHITE = (255, 255, 255)  # colour 15
MESSAGE_TOP, MESSAGE_BOTTOM = 16, 31  # pixel lines of row 2
MESSAGE_RIGHT = 17 * 8 - 1  # last pixel column of column 17

RUN_BAT = "\r\n".join(
    [
        "@ECHO OFF",
        "VORNI040.EXE",
        "IF ERRORLEVEL 255 GOTO E255",
        "ECHO other> EXIT.TXT",
        "GOTO END",
        ":E255",
        "ECHO 255> EXIT.TXT",
        ":END",
        "PAUSE",
        "",
    ]
)


class Failure(Exception):
    pass


def start_xvfb():
    """Xvfb on a display number of its own choosing (-displayfd), which it
    writes once it takes connections: runs side by side never share one, and
    no client comes before the server is up. Returns the process and the
    number."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24"],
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


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise Failure(f"timed out waiting for {what}")


class Screen:
    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=f":{display}")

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
        window. A DOSBox that cannot open the display at once (it happens when
        many X servers start side by side) ends before it has run anything,
        and is started again."""
        for _ in range(5):
            dosbox = subprocess.Popen(
                ["dosbox", "-conf", str(conf)],
                env=dict(self.env, SDL_AUDIODRIVER="dummy"),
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
    """Row 1 empty, row 2 columns 1-17 the message in colour 15 on colour 0."""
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
    return errors


def run(exe, artifacts):
    artifacts.mkdir(parents=True, exist_ok=True)
    work = pathlib.Path(tempfile.mkdtemp(prefix="vorni-console-"))
    drive = work / "c"
    drive.mkdir()
    shutil.copy(exe, drive / "VORNI040.EXE")
    (drive / "RUN.BAT").write_bytes(RUN_BAT.encode("ascii"))
    conf = work / "dosbox.conf"
    conf.write_text(
        "\n".join(
            [
                "[sdl]",
                "fullscreen=false",
                "output=surface",
                "[mixer]",
                "nosound=true",
                "[speaker]",
                "pcspeaker=false",
                "[autoexec]",
                f"mount c {drive}",
                "c:",
                "RUN.BAT",
                "exit",
                "",
            ]
        )
    )

    xvfb, display = start_xvfb()
    dosbox = None
    try:
        screen = Screen(display)
        dosbox, window = screen.start_dosbox(conf)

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
                f"after the run the window is {screen.window_size(window)}, "
                "not the 80x25 text mode"
            )
        if BACKGROUND in set(after):
            errors.append("after the run the faded background is still shown")
        if not any(pixel(after, x, y) == (170, 170, 170) for y in range(16) for x in range(WIDTH)):
            errors.append("after the run the batch file's text is not on the first line")
        screen.key(window, "space")
        try:
            dosbox.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        return errors
    finally:
        for process in (dosbox, xvfb):
            if process and process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True, type=pathlib.Path)
    parser.add_argument("--artifacts", required=True, type=pathlib.Path)
    args = parser.parse_args()
    if not args.exe.is_file():
        print(f"FAIL: {args.exe} is missing; build the DOS program first", file=sys.stderr)
        return 1
    try:
        errors = run(args.exe, args.artifacts)
    except Failure as failure:
        errors = [str(failure)]
    for error in errors:
        print(f"FAIL: {error}", file=sys.stderr)
    if not errors:
        print(
            f"PASS: start message, background and restored text mode; pictures in {args.artifacts}"
        )
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
