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

The FreeDOS boot floppy is test data kept outside the repository (see the
scenario runner's FreeDOS engine); without it the run is skipped (exit 77).

usage: freedos_keys.py --case CASE --exe VORNI040.EXE --main-program MAINPROB.EXE --suite DIR
"""
import argparse
import json
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from types import SimpleNamespace

RUNNER = pathlib.Path(__file__).resolve().parents[1] / "scenarios" / "runner"
sys.path.insert(0, str(RUNNER))
import engine_freedos  # noqa: E402
import fat_disk  # noqa: E402

SKIPPED = 77
START_MESSAGE = bytes.fromhex("2080A8AEE32098A49899E19FA3A0A99EAA")
END_MESSAGE = bytes.fromhex("2092E2A2A6AA2098A49899E19FA3A0A99EAA")


class Failure(Exception):
    pass


def probe_lines():
    """KEYPROBE.EXE writes the BIOS's keyboard state into D:\\KEYS.TXT (PROBE_LOG
    only for it: the stand-in main program reads it too)."""
    return ["set PROBE_LOG=D:\\KEYS.TXT", "D:\\KEYPROBE.EXE F", "set PROBE_LOG="]


def run_bat(probe=False):
    """Runs the program and writes its exit code; with the probe, the keyboard
    state before and after the run goes into D:\\KEYS.TXT."""
    lines = ["@echo off", "C:", "cd \\SUITE"] + (probe_lines() if probe else []) + ["VORNI040.EXE"]
    lines += [f"if errorlevel {n} goto code{n}" for n in range(255, -1, -1)]
    for n in range(255, -1, -1):
        lines += [f":code{n}", f"echo {n} > D:\\EXIT.TXT", "goto end"]
    return "\r\n".join(lines + [":end"] + (probe_lines() if probe else []) + [""])


class Monitor:
    """qemu's human monitor on a Unix socket."""

    def __init__(self, path, deadline_s=20):
        end = time.monotonic() + deadline_s
        while not path.exists():
            if time.monotonic() > end:
                raise Failure("qemu's monitor did not come up")
            time.sleep(0.05)
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(str(path))
        self.socket.settimeout(0.5)
        self.command("")

    def command(self, line):
        self.socket.sendall((line + "\n").encode())
        time.sleep(0.05)
        try:
            return self.socket.recv(65536)
        except socket.timeout:
            return b""


class Qmp:
    """qemu's machine protocol on a Unix socket, for keys pressed and released
    one by one: a key held down is pressed again and again."""

    def __init__(self, path, deadline_s=20):
        end = time.monotonic() + deadline_s
        while not path.exists():
            if time.monotonic() > end:
                raise Failure("qemu's QMP socket did not come up")
            time.sleep(0.05)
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


class FreedosRun:
    """FreeDOS in qemu running the program; with `probe` (KEYPROBE.EXE) the
    keyboard state is written before and after it (D:\\KEYS.TXT), and qemu
    takes keys through QMP as well (Qmp.keys), with its keyboard
    controller passing on one byte a millisecond, as a real keyboard's line
    does: a keyboard interrupt handler that reads port 60h and then passes the
    interrupt on to the BIOS, which reads it again, gets the same byte."""

    def __init__(self, exe, main_program, suite, with_printer, dos_version, probe=None):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="vorni-freedos-keys-"))
        self.c, self.d = self.work / "c", self.work / "d"
        shutil.copytree(suite, self.c)
        self.d.mkdir()
        shutil.copy(exe, self.c / "SUITE" / "VORNI040.EXE")
        shutil.copy(main_program, self.c / "SUITE" / "TOVRIKAN.EXE")
        if probe:
            shutil.copy(probe, self.d / "KEYPROBE.EXE")
        self.probe = probe
        (self.d / "RUN.BAT").write_bytes(run_bat(bool(probe)).encode("ascii"))
        self.printout = self.work / "lpt1.txt"
        self.with_printer = with_printer
        self.dos_version = dos_version
        self.engine = engine_freedos.FreedosEngine(exe)
        self.qemu = None

    def __enter__(self):
        floppy, disk_c, disk_d = (self.work / name for name in ("a.img", "c.img", "d.img"))
        self.engine.make_floppy(floppy, SimpleNamespace(dos_version=self.dos_version, env={}))
        fat_disk.make_disk(disk_c, self.c, engine_freedos.DISK_CYLINDERS)
        fat_disk.make_disk(disk_d, self.d, engine_freedos.DISK_CYLINDERS)
        monitor = self.work / "monitor.sock"
        qmp = self.work / "qmp.sock"
        parallel = f"file:{self.printout}" if self.with_printer else "none"
        keyboard = (
            ["-qmp", f"unix:{qmp},server,nowait", "-global", "i8042.kbd-throttle=on"]
            if self.probe
            else []
        )
        self.qemu = subprocess.Popen(
            [
                engine_freedos.QEMU,
                "-m",
                str(engine_freedos.MEMORY_MB),
                "-drive",
                f"file={floppy},format=raw,if=floppy,index=0",
                "-drive",
                f"file={disk_c},format=raw,if=ide,index=0,media=disk",
                "-drive",
                f"file={disk_d},format=raw,if=ide,index=1,media=disk",
                "-boot",
                "a",
                "-display",
                "none",
                "-no-reboot",
                "-serial",
                "none",
                "-parallel",
                parallel,
                "-monitor",
                f"unix:{monitor},server,nowait",
                *keyboard,
            ],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        self.monitor = Monitor(monitor)
        if self.probe:
            self.qmp = Qmp(qmp)
        return self

    def __exit__(self, *exc):
        if self.qemu and self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()
        shutil.rmtree(self.work, ignore_errors=True)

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
        fat_disk.read_disk(self.work / "c.img", self.c)
        fat_disk.read_disk(self.work / "d.img", self.d)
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


# Each case with whether LPT1 is there and the DOS version the kernel is to
# report: under 3.20 the watch hooks INT 09h itself, and a swallowed key is
# acknowledged to qemu's keyboard controller and interrupt controller by it.
CASES = {
    "printer": (case_printer, True, None),
    "break": (case_break, False, None),
    "break_dos320": (case_break, False, (3, 20)),
    "pause": (case_pause, False, None),
    "ctrl_c": (case_ctrl_c, False, None),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--exe", required=True, type=pathlib.Path)
    parser.add_argument("--main-program", required=True, type=pathlib.Path)
    parser.add_argument("--suite", required=True, type=pathlib.Path)
    args = parser.parse_args()
    engine = engine_freedos.FreedosEngine(args.exe)
    if engine.skip_reason():
        print(f"SKIP: {engine.skip_reason()}")
        return SKIPPED
    problem = engine.problem() or (
        None if args.main_program.is_file() else f"{args.main_program} is missing"
    )
    if problem:
        print(f"FAIL: {problem}", file=sys.stderr)
        return 1
    check, with_printer, dos_version = CASES[args.case]
    try:
        with FreedosRun(args.exe, args.main_program, args.suite, with_printer, dos_version) as run:
            errors = check(run)
    except Failure as failure:
        errors = [str(failure)]
    for error in errors:
        print(f"FAIL: {error}", file=sys.stderr)
    if not errors:
        print(f"PASS: {args.case} on FreeDOS")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
