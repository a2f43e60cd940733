#!/usr/bin/env python3
"""Plays KEYPROBE.EXE (key_probe.cpp) on a real BIOS and compares what it
writes with the recorded answers of that machine:

  dosbox   DOSBox 0.74 on an X display (Xvfb), keys from xdotool;
  freedos  FreeDOS booted in qemu (SeaBIOS's keyboard interrupt), keys
           through qemu's monitor (sendkey), the probe's state read with xp.

First the probe watches as a bystander while the named keys of the engine
are typed, each followed by Esc, then Q: the bytes each key sends. Then it
feeds its scripts through the BIOS, one byte for every byte a typed key
sends. Both go into key_scripts.ENGINE.txt: "key NAME: HH HH ..." lines,
then one line per script.

Usage: run_key_scripts.py KEYPROBE.EXE --engine dosbox|freedos [--record]
Exit status 0 when the answers match, 1 when not, 77 when the engine cannot
run here."""

import argparse
import difflib
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from types import SimpleNamespace

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parents[1]
sys.path.insert(0, str(REPO / "tests" / "console"))
sys.path.insert(0, str(REPO / "tests" / "scenarios" / "runner"))
import console_run  # noqa: E402
import engine_freedos  # noqa: E402
import fat_disk  # noqa: E402

SKIPPED = 77
ESC = "01"

# The keys each engine is asked to type while the probe watches, in the
# engine's own key names.
WATCHED = {
    "dosbox": [
        "ctrl+Pause",
        "Pause",
        "ctrl+Scroll_Lock",
        "ctrl+KP_Multiply",
        "ctrl+Num_Lock",
        "Insert",
        "Caps_Lock",
        "Num_Lock",
        "Scroll_Lock",
        "Alt_L",
        "Alt_R",
        "Control_R",
        "Shift_L",
        "a",
    ],
    "freedos": [
        "ctrl-pause",
        "pause",
        "ctrl-scroll_lock",
        "ctrl-kp_multiply",
        "ctrl-print",
        "ctrl-num_lock",
        "insert",
        "caps_lock",
        "num_lock",
        "scroll_lock",
        "alt",
        "alt_r",
        "ctrl_r",
        "shift",
        "a",
    ],
}
ESCAPE_KEY = {"dosbox": "Escape", "freedos": "esc"}
QUIT_KEY = "q"


def run_bat() -> str:
    lines = ["@echo off", "KEYPROBE W", "KEYPROBE S", "echo done> DONE.TXT"]
    return "\r\n".join(lines) + "\r\n"


class Failure(Exception):
    pass


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Failure(f"timed out waiting for {what}")


class DosboxMachine:
    """DOSBox with drive C: a host directory, seen live."""

    def __init__(self, exe: pathlib.Path, work: pathlib.Path):
        self.drive = work / "c"
        self.drive.mkdir()
        shutil.copy(exe, self.drive / "KEYPROBE.EXE")
        (self.drive / "RUN.BAT").write_bytes(run_bat().encode("ascii"))
        self.conf = work / "dosbox.conf"
        self.conf.write_text(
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
                    f"mount c {self.drive}",
                    "c:",
                    "CALL RUN.BAT",
                    "exit",
                    "",
                ]
            )
        )
        self.xvfb = self.dosbox = None

    @staticmethod
    def skip_reason():
        for tool in ("dosbox", "Xvfb", "xdotool"):
            if not shutil.which(tool):
                return f"{tool} is not installed"
        return None

    def __enter__(self):
        try:
            self.xvfb, display = console_run.start_xvfb()
        except console_run.Failure as failure:
            raise Failure(str(failure))
        self.screen = console_run.Screen(display)
        try:
            self.dosbox, self.window = self.screen.start_dosbox(self.conf)
        except console_run.Failure as failure:
            raise Failure(str(failure))
        return self

    def __exit__(self, *exc):
        for process in (self.dosbox, self.xvfb):
            if process and process.poll() is None:
                process.kill()
                process.wait()

    def ready(self, mode):
        return (self.drive / f"KEYREADY.{mode}").exists()

    def type(self, keys):
        subprocess.run(
            ["xdotool", "windowfocus", self.window, "key", "--delay", "40", *keys],
            env=self.screen.env,
            check=True,
        )

    def type_carriers(self):
        self.type(["x"] * 8)

    def finished(self):
        return (self.drive / "DONE.TXT").exists()

    def answers(self):
        return (self.drive / "KEYPROBE.TXT").read_bytes()


class FreedosMachine:
    """FreeDOS in qemu; drive D: a disk image, read back after the run."""

    def __init__(self, exe: pathlib.Path, work: pathlib.Path):
        self.work = work
        self.drive = work / "d"
        self.drive.mkdir()
        shutil.copy(exe, self.drive / "KEYPROBE.EXE")
        (self.drive / "RUN.BAT").write_bytes(("D:\r\n" + run_bat()).encode("ascii"))
        self.engine = engine_freedos.FreedosEngine(exe)
        self.qemu = None

    @staticmethod
    def skip_reason():
        return engine_freedos.FreedosEngine(pathlib.Path("KEYPROBE.EXE")).skip_reason()

    def __enter__(self):
        floppy, disk_c, disk_d = (self.work / name for name in ("a.img", "c.img", "d.img"))
        self.engine.make_floppy(floppy, SimpleNamespace(dos_version=None, env={}))
        (self.work / "c").mkdir()
        fat_disk.make_disk(disk_c, self.work / "c", engine_freedos.DISK_CYLINDERS)
        fat_disk.make_disk(disk_d, self.drive, engine_freedos.DISK_CYLINDERS)
        self.monitor_path = self.work / "monitor.sock"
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
                "none",
                "-monitor",
                f"unix:{self.monitor_path},server,nowait",
            ],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        wait_for(self.monitor_path.exists, 20, "qemu's monitor")
        self.monitor = socket.socket(socket.AF_UNIX)
        self.monitor.connect(str(self.monitor_path))
        self.monitor.settimeout(2)
        self.command("")
        return self

    def __exit__(self, *exc):
        if self.qemu and self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()

    def command(self, line):
        """One monitor command and its answer, up to the next prompt; nothing
        once qemu has ended."""
        try:
            self.monitor.sendall((line + "\n").encode())
        except OSError:
            return ""
        answer = b""
        while not answer.endswith(b"(qemu) "):
            try:
                part = self.monitor.recv(65536)
            except (socket.timeout, OSError):
                break
            if not part:
                break
            answer += part
        return answer.decode(errors="replace")

    def ready(self, mode):
        if self.qemu.poll() is not None:
            raise Failure("qemu ended before the probe was ready")
        answer = self.command("xp /1bx 0x4f0")
        return f"0x{ord(mode):02x}" in answer

    def type(self, keys):
        for key in keys:
            self.command(f"sendkey {key}")
            time.sleep(0.05)

    def type_carriers(self):
        self.command("sendkey a-b-c-d-e-f-g-h")

    def finished(self):
        return self.qemu.poll() is not None

    def answers(self):
        fat_disk.read_disk(self.work / "d.img", self.drive)
        return (self.drive / "KEYPROBE.TXT").read_bytes()


MACHINES = {"dosbox": DosboxMachine, "freedos": FreedosMachine}


def key_lines(engine: str, watched_line: str) -> list[str]:
    """The bytes line of the watch, split at each Esc, as one line per key."""
    fields = watched_line.split()
    if not fields or fields[0] != "bytes":
        raise Failure(f"the watch wrote {watched_line!r}, not its bytes")
    groups, current = [], []
    for byte in fields[1:]:
        if byte == ESC:
            groups.append(current)
            current = []
        elif byte != "81" or current or not groups:  # the release of the Esc before
            current.append(byte)
    if len(groups) != len(WATCHED[engine]):
        raise Failure(f"{len(groups)} keys seen, {len(WATCHED[engine])} typed: {watched_line}")
    return [f"key {name}: {' '.join(group)}" for name, group in zip(WATCHED[engine], groups)]


def play(engine: str, exe: pathlib.Path) -> bytes:
    with tempfile.TemporaryDirectory(prefix="vorni-keys-") as temp:
        with MACHINES[engine](exe, pathlib.Path(temp)) as machine:
            wait_for(lambda: machine.ready("W"), 90, "the probe to watch")
            for key in WATCHED[engine]:
                machine.type([key, ESCAPE_KEY[engine]])
            machine.type([QUIT_KEY])
            wait_for(lambda: machine.ready("S"), 30, "the probe to feed its scripts")
            deadline = time.monotonic() + 120
            while not machine.finished():
                if time.monotonic() > deadline:
                    raise Failure("the probe did not finish its scripts within 120 s")
                machine.type_carriers()
            time.sleep(0.5)
            text = machine.answers().decode("ascii")
    lines = text.splitlines()
    if len(lines) < 2:
        raise Failure(f"the probe wrote {text!r}")
    return ("\n".join(key_lines(engine, lines[0]) + lines[1:]) + "\n").encode("ascii")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("exe", type=pathlib.Path)
    parser.add_argument("--engine", required=True, choices=sorted(MACHINES))
    parser.add_argument("--record", action="store_true")
    args = parser.parse_args()
    if not args.exe.is_file():
        print(f"FAIL  {args.exe} is missing: build the DOS programs first")
        return 1
    reason = MACHINES[args.engine].skip_reason()
    if reason:
        print(f"SKIP  {reason}")
        return SKIPPED
    expected_file = HERE / f"key_scripts.{args.engine}.txt"
    try:
        answers = play(args.engine, args.exe)
    except Failure as failure:
        print(f"FAIL  {failure}")
        return 1
    if args.record:
        expected_file.write_bytes(answers)
        print(f"recorded {len(answers.splitlines())} lines into {expected_file}")
        return 0
    expected = expected_file.read_bytes()
    if answers == expected:
        print(f"PASS  {args.engine} answers as {expected_file.name} says")
        return 0
    print(f"FAIL  {args.engine} answers differently from {expected_file.name}:")
    sys.stdout.writelines(
        difflib.unified_diff(
            expected.decode().splitlines(True),
            answers.decode().splitlines(True),
            "recorded",
            args.engine,
        )
    )
    return 1


if __name__ == "__main__":
    sys.exit(main())
