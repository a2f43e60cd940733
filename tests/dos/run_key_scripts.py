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
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parents[1]
sys.path.insert(0, str(REPO / "tests" / "console"))
sys.path.insert(0, str(REPO / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import engine_freedos  # noqa: E402
from console_run import DosboxConsole, Failure, console_conf, wait_for  # noqa: E402
from freedos_keys import Monitor  # noqa: E402
from real_program import batch_file  # noqa: E402
from recorded_answers import check_answers  # noqa: E402
from scenario import Setup  # noqa: E402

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


def run_bat(drive: str) -> bytes:
    lines = ["@echo off", drive, "KEYPROBE W", "KEYPROBE S", "echo done> DONE.TXT"]
    return batch_file(lines)


class DosboxMachine(DosboxConsole):
    """DOSBox with drive C: a host directory, seen live."""

    def __init__(self, exe: pathlib.Path, work: pathlib.Path):
        self.drive = work / "c"
        self.drive.mkdir()
        (self.drive / "KEYPROBE.EXE").write_bytes(exe.read_bytes())
        (self.drive / "RUN.BAT").write_bytes(run_bat("C:"))
        conf = work / "dosbox.conf"
        conf.write_text(console_conf({"c": self.drive}, "RUN.BAT"))
        super().__init__(conf)

    @staticmethod
    def skip_reason():
        for tool in ("dosbox", "Xvfb", "xdotool"):
            if not shutil.which(tool):
                return f"{tool} is not installed"
        return None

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
        (work / "c").mkdir()
        (self.drive / "KEYPROBE.EXE").write_bytes(exe.read_bytes())
        (self.drive / "RUN.BAT").write_bytes(run_bat("D:"))
        self.engine = engine_freedos.FreedosEngine(exe)
        self.qemu = None

    @staticmethod
    def skip_reason():
        return engine_freedos.FreedosEngine(pathlib.Path("KEYPROBE.EXE")).skip_reason()

    def __enter__(self):
        monitor = self.work / "monitor.sock"
        command = self.engine.machine(
            Setup(), self.work / "c", self.drive, self.work, monitor=f"unix:{monitor},server,nowait"
        )
        self.qemu = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.monitor = Monitor(monitor)
        return self

    def __exit__(self, *exc):
        if self.qemu and self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()

    def command(self, line):
        return self.monitor.command(line)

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
        self.engine.read_back(Setup(), self.work / "c", self.drive, self.work)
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
            wait_for(lambda: machine.ready("W"), 90, "the probe to watch", every_s=0.05)
            for key in WATCHED[engine]:
                machine.type([key, ESCAPE_KEY[engine]])
            machine.type([QUIT_KEY])
            wait_for(lambda: machine.ready("S"), 30, "the probe to feed its scripts", every_s=0.05)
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
    return check_answers(answers, expected_file, args.engine, args.record)


if __name__ == "__main__":
    sys.exit(main())
