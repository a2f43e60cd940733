#!/usr/bin/env python3
"""The keyboard watch and printer echo under a real DOS kernel: FreeDOS
booted in qemu (SeaBIOS, qemu's VGA), keys sent through qemu's monitor
while the background fades in, LPT1 written to a host file.

Runs VORNI040.EXE from C:\\SUITE of the sample suite, with a stand-in main
program as TOVRIKAN.EXE:

  printer  Ctrl+PrtSc as soon as the graphics screen is up: every printed
           line of the run goes to LPT1 as well, so the printer gets the
           empty line, the start message, the empty line and the end
           message, each with CR LF; the run goes on to its end (exit 0).
  break    Ctrl+Break as soon as the graphics screen is up: after a key at
           the prompt the exit code is 0 and no command has run.
  ctrl_c   Ctrl+C during the fade-in: no effect, the run goes on to its end.
  pause    the Pause key: the screen stands still and no command runs until
           a letter is typed; then the run goes on to its end.
  break_dos320  the same as break with the kernel reporting DOS 3.20, where the watch
           hooks the keyboard interrupt itself.
  greek    no key: the start message, and the end message before the run
           leaves the graphics screen, read in screendumps against a code
           page 737 font (cp737_cells.py).

The greek case's machine shows code page 737 in the graphics modes, as a
Greek user's DOS does: the floppy holds no DISPLAY or KEYB, so the small
resident FONT737.COM points the video BIOS's graphics font at a code page
737 font (tests/engines/freedos/font737.s).

The FreeDOS boot floppy is test data kept outside the repository (see the
scenario runner's FreeDOS engine); without it the run is skipped (exit 77).

usage: freedos_keys.py --case CASE --exe VORNI040.EXE --main-program MAINPROB.EXE --suite DIR
"""
import json
import pathlib
import socket
import subprocess
import sys
import tempfile
import time
from functools import partial

# console_run puts the scenario runner's folder, the engines, on the path.
from console_run import (
    HEIGHT,
    WHITE,
    WIDTH,
    Failure,
    case_parser,
    missing,
    play_case,
    report,
    suite_run_batch,
    wait_for,
)
from cp737_cells import end_message_failures, reference_glyphs, start_message_failures
import engine_freedos
from real_program import batch_file
from scenario import Setup
from suite_drives import suite_drives

SKIPPED = 77
START_MESSAGE = bytes.fromhex("2080A8AEE32098A49899E19FA3A0A99EAA")
END_MESSAGE = bytes.fromhex("2092E2A2A6AA2098A49899E19FA3A0A99EAA")


class Monitor:
    """qemu's human monitor on a Unix socket."""

    def __init__(self, path, deadline_s=20):
        wait_for(path.exists, deadline_s, "qemu's monitor", every_s=0.05)
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(str(path))
        self.socket.settimeout(2)
        self.command("")

    def command(self, line):
        """One monitor command and its answer, up to the next prompt; nothing
        once qemu has ended."""
        try:
            self.socket.sendall((line + "\n").encode())
        except OSError:
            return ""
        answer = b""
        while not answer.endswith(b"(qemu) "):
            try:
                part = self.socket.recv(65536)
            except OSError:  # a time-out too
                break
            if not part:
                break
            answer += part
        return answer.decode(errors="replace")


class Qmp:
    """qemu's machine protocol on a Unix socket, for keys pressed and released
    one by one: a key held down is pressed again and again."""

    def __init__(self, path, deadline_s=20):
        wait_for(path.exists, deadline_s, "qemu's QMP socket", every_s=0.05)
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(str(path))
        self.file = self.socket.makefile("rw")
        self.file.readline()  # the greeting
        self.execute({"execute": "qmp_capabilities"})

    def execute(self, command):
        self.file.write(json.dumps(command) + "\n")
        self.file.flush()
        while True:
            answer = json.loads(self.file.readline())
            if "return" in answer:
                return answer["return"]
            if "error" in answer:
                raise Failure(f"QMP refused {command}: {answer['error']}")

    def keys(self, events):
        """events: (qemu key name, down?) in order, sent as one batch."""
        self.execute(
            {
                "execute": "input-send-event",
                "arguments": {
                    "events": [
                        {
                            "type": "key",
                            "data": {"down": down, "key": {"type": "qcode", "data": key}},
                        }
                        for key, down in events
                    ]
                },
            }
        )


def screen_size(ppm):
    """Width and height of a screendump, or None while there is none."""
    try:
        fields = ppm.read_bytes()[:32].split()
        return int(fields[1]), int(fields[2])
    except (OSError, IndexError, ValueError):
        return None


def graphics_pixels(ppm: bytes):
    """A screendump's pixels row by row while the screen shows the 640x480
    mode; None for another size."""
    fields = ppm[:32].split()
    if len(fields) < 4 or fields[1:3] != [str(WIDTH).encode(), str(HEIGHT).encode()]:
        return None
    raw = ppm[-WIDTH * HEIGHT * 3 :]
    return [tuple(raw[i : i + 3]) for i in range(0, len(raw), 3)]


class FreedosRun:
    """FreeDOS in qemu running the program; with `probe` (KEYPROBE.EXE) the
    keyboard state is written before and after it (D:\\KEYS.TXT), and qemu
    takes keys through QMP as well (Qmp.keys), with its keyboard
    controller passing on one byte a millisecond, as a real keyboard's line
    does: a keyboard interrupt handler that reads port 60h and then passes the
    interrupt on to the BIOS, which reads it again, gets the same byte. qemu
    counts that millisecond on its virtual clock, which without -icount is
    the host's: a loaded host that took qemu off the CPU between the two
    reads let the next byte in. With -icount shift=6 the clock counts guest
    instructions, 64 ns each (align=on holds it back to the host's clock):
    15,625 instructions a millisecond, and the watch runs a few hundred for
    a byte (make bench's keyboard row)."""

    def __init__(self, exe, main_program, suite, with_printer, setup, probe=None):
        self.scratch = tempfile.TemporaryDirectory(prefix="vorni-freedos-keys-")
        self.work = pathlib.Path(self.scratch.name)
        files = {
            "C:\\SUITE\\VORNI040.EXE": exe,
            "C:\\SUITE\\TOVRIKAN.EXE": main_program,
            "D:\\RUN.BAT": batch_file(suite_run_batch(bool(probe))),
        }
        if probe:
            files["D:\\KEYPROBE.EXE"] = probe
        self.c, self.d = suite_drives(self.work / "drives", files, suite)
        self.probe = probe
        self.printout = self.work / "lpt1.txt"
        self.with_printer = with_printer
        self.setup = setup
        self.engine = engine_freedos.FreedosEngine(exe)
        self.qemu = None

    def __enter__(self):
        monitor = self.work / "monitor.sock"
        qmp = self.work / "qmp.sock"
        keyboard = ["-qmp", f"unix:{qmp},server,nowait", "-global", "i8042.kbd-throttle=on"]
        keyboard += ["-icount", "shift=6,align=on"]
        command = self.engine.machine(
            self.setup,
            self.c,
            self.d,
            self.work,
            monitor=f"unix:{monitor},server,nowait",
            parallel=f"file:{self.printout}" if self.with_printer else "none",
            options=keyboard if self.probe else [],
        )
        self.qemu = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.monitor = Monitor(monitor)
        if self.probe:
            self.qmp = Qmp(qmp)
        return self

    def __exit__(self, *exc):
        if self.qemu and self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()
        self.scratch.cleanup()

    def wait_for_graphics(self):
        """The graphics screen set up, after the boot's text screens: the fade-in begins."""
        shot = self.work / "screen.ppm"
        seen_text = False
        end = time.monotonic() + 60
        while time.monotonic() < end and self.qemu.poll() is None:
            self.monitor.command(f"screendump {shot}")
            size = screen_size(shot)
            if size and size != (640, 480):
                seen_text = True
            if seen_text and size == (640, 480):
                return
            time.sleep(0.05)
        raise Failure("the 640x480 graphics screen did not come up")

    def screendump(self, name):
        """The screen's pixels now."""
        shot = self.work / f"{name}.ppm"
        self.monitor.command(f"screendump {shot}")
        time.sleep(0.2)
        return shot.read_bytes() if shot.exists() else b""

    def key(self, key):
        self.monitor.command(f"sendkey {key}")

    def end(self, key_every_s=None):
        """Waits for qemu to end (the batch resets the machine), pressing a key now and then."""
        end = time.monotonic() + 60
        while self.qemu.poll() is None:
            if time.monotonic() > end:
                raise Failure("FreeDOS did not end within 60 s")
            time.sleep(key_every_s or 0.2)
            if key_every_s:
                try:
                    self.key("spc")
                except OSError:
                    pass
        self.engine.read_back(self.setup, self.c, self.d, self.work)
        exit_file = self.d / "EXIT.TXT"
        if not exit_file.exists():
            raise Failure("the batch file wrote no exit code")
        return int(exit_file.read_text().strip())

    def module_installed(self):
        return (self.c / "SUITE" / "MORVAK02.EXE").exists()


def case_printer(run):
    run.wait_for_graphics()
    run.key("ctrl-print")
    code = run.end()
    errors = [] if code == 0 else [f"exit code {code}, expected the main program's 0"]
    if not run.module_installed():
        errors.append("the run did not go on to install the module")
    expected = b"\r\n" + START_MESSAGE + b"\r\n" + b"\r\n" + END_MESSAGE + b"\r\n"
    printed = run.printout.read_bytes() if run.printout.exists() else b""
    if printed != expected:
        errors.append(f"LPT1 got {printed!r}, expected {expected!r}")
    return errors


def case_pause(run):
    run.wait_for_graphics()
    run.key("pause")
    time.sleep(1.0)
    held = run.screendump("paused")
    time.sleep(1.0)
    errors = []
    if run.screendump("paused-later") != held:
        errors.append("the screen changed while paused")
    run.key("a")
    code = run.end()
    if code != 0:
        errors.append(f"exit code {code}, expected the main program's 0")
    if not run.module_installed():
        errors.append("the run did not go on after the pause")
    return errors


def case_ctrl_c(run):
    run.wait_for_graphics()
    run.key("ctrl-c")
    code = run.end()
    errors = [] if code == 0 else [f"exit code {code}, expected the main program's 0"]
    if not run.module_installed():
        errors.append("the module was not installed: Ctrl+C changed the run")
    return errors


def case_break(run):
    run.wait_for_graphics()
    run.key("ctrl-scroll_lock")
    code = run.end(key_every_s=1.0)
    errors = [] if code == 0 else [f"exit code {code}, expected 0"]
    if run.module_installed() or not (run.c / "SUITE" / "_TMP" / "MORVAK02.EXE").exists():
        errors.append("a command ran after the break")
    return errors


def case_greek(run):
    """The messages in colour 15 (DOS's own output is colour 7 here): the
    start message on row 2, the end message as the lowest text in colour 15,
    each in some screendump before the text mode is back."""
    glyphs = reference_glyphs()
    run.wait_for_graphics()
    checks = {"start message": start_message_failures, "end message": end_message_failures}
    failures = {name: ["not seen"] for name in checks}
    end = time.monotonic() + 60
    while time.monotonic() < end and run.qemu.poll() is None and any(failures.values()):
        pixels = graphics_pixels(run.screendump("greek"))
        if pixels is None:
            break  # the text mode is back
        for name, check in checks.items():
            if failures[name]:
                failures[name] = check(pixels, WIDTH, WHITE, glyphs)
    code = run.end()
    errors = [] if code == 0 else [f"exit code {code}, expected the main program's 0"]
    return errors + [f"{name}: {e}" for name, found in failures.items() for e in found]


# Each case with whether LPT1 is there and the machine: the DOS version the
# kernel is to report (under 3.20 the watch hooks INT 09h itself, and a
# swallowed key is acknowledged to qemu's keyboard controller and interrupt
# controller by it), and code page 737 on the graphics screen.
CASES = {
    "printer": (case_printer, True, Setup()),
    "break": (case_break, False, Setup()),
    "break_dos320": (case_break, False, Setup(dos_version=(3, 20))),
    "pause": (case_pause, False, Setup()),
    "ctrl_c": (case_ctrl_c, False, Setup()),
    "greek": (case_greek, False, Setup(greek_screen=True)),
}


def main():
    parser = case_parser(__doc__, CASES)
    args = parser.parse_args()
    engine = engine_freedos.FreedosEngine(args.exe)
    if engine.skip_reason():
        print(f"SKIP: {engine.skip_reason()}")
        return SKIPPED
    errors = [engine.problem()] if engine.problem() else missing(args.main_program)
    check, with_printer, setup = CASES[args.case]
    if not errors:
        run = partial(FreedosRun, args.exe, args.main_program, args.suite, with_printer, setup)
        errors = play_case(run, check)
    return report(errors, f"{args.case} on FreeDOS")


if __name__ == "__main__":
    sys.exit(main())
