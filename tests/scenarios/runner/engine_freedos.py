"""FreeDOS booted in qemu-system-i386: a real DOS kernel and command
interpreter (FreeCOM) running the real VORNI040.EXE.

A scratch copy of the FreeDOS boot floppy gets an AUTOEXEC.BAT that sets the
scenario's environment, calls D:\\RUN.BAT (the batch file of the DOSBox
engine: standard output to D:\\OUT.TXT, the exit code through the IF
ERRORLEVEL ladder to D:\\EXIT.TXT) and then starts a tiny program that resets
the machine through the keyboard controller, which ends qemu (-no-reboot).
Drives C and D are raw hard disk images, one FAT16 partition each, filled from
the run's host directories and read back into them afterwards.

The floppy image is test data kept outside the repository: FREEDOS_IMG or
../shared/dos/freedos722.img beside the source tree. Without it every FreeDOS
run is skipped, and says why."""

import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import fat_disk
from com_program import assemble_com
from engine_dosbox import BATCH_FILE, EXIT_FILE, batch_lines, place_helpers
from exit_file import read_exit_file
from real_program import RealProgramEngine
from scenario import EngineRun

SOURCE_ROOT = Path(__file__).resolve().parents[3]
DEFAULT_IMAGE = SOURCE_ROOT.parent / "shared" / "dos" / "freedos722.img"
QEMU = "qemu-system-i386"
MEMORY_MB = 16
DISK_CYLINDERS = 32  # 16 MB each: FAT16, as a hard disk of the time
SMALL_DISK_CYLINDERS = 2  # 1 MB, for a drive C that is filled up (c_free_bytes)
MONITOR_SOCKET = "monitor.sock"
PROMPT_KEY_EVERY_S = 0.5

# Small programs of the engine's own, assembled from tests/engines/freedos at
# the first run and placed on the floppy: the reset that ends qemu, and the
# fix-up of the video BIOS's mode list (see vga_modes.s).
HELPER_DIR = SOURCE_ROOT / "tests" / "engines" / "freedos"
HELPERS = {"RESET.COM": "reset.s", "VGAMODES.COM": "vga_modes.s"}
# Started before the scenario's batch file when it asks for memory held
# (memory_held_kb), built for that amount.
HOLD_NAME = "HOLD.COM"

# The floppy's own CONFIG.SYS (HIMEM, FILES=20, FreeCOM as the shell), written
# out so that a DOS version can be added: the kernel reports what VERSION= says.
CONFIG_LINES = [
    "SWITCHES=/N",
    "DOS=HIGH",
    "DEVICE=\\FDOS\\HIMEM.EXE",
    "FILES=20",
    "BUFFERS=20",
    "SHELL=A:\\COMMAND.COM /E:512 /P",
]


def image_path() -> Path:
    return Path(os.environ.get("FREEDOS_IMG") or DEFAULT_IMAGE)


class FreedosEngine(RealProgramEngine):
    name = "freedos"
    tools = ((QEMU, "qemu-system-x86"), ("mcopy", "mtools"), ("as", "binutils"))

    def __init__(self, dos_exe: Path, image: Path | None = None, icount_shift: int | None = None):
        """icount_shift: a counted run, with qemu's -icount shift=N, where
        each guest instruction moves the guest's clock, and its RDTSC, on by
        2^N nanoseconds: stamp_scale counts of RDTSC make one instruction.
        N=0 counts one a nanosecond (a second of DOS time is 10^9
        instructions); N=7 runs the guest at 7.8 million instructions a
        second, as a 386 of the time, so that a run through the clock-paced
        fades takes seconds of the host's time rather than minutes."""
        super().__init__(dos_exe)
        self.image = image or image_path()
        self.icount_shift = icount_shift
        self.stamp_scale = 1 << (icount_shift or 0)
        self.helpers = {}  # name -> bytes, once assembled

    def skip_reason(self) -> str | None:
        if not self.image.is_file():
            return (
                f"no FreeDOS boot floppy at {self.image}"
                " (set FREEDOS_IMG to play the scenarios on FreeDOS)"
            )
        return None

    def run(
        self, scenario, drive_c: Path, drive_d: Path, work: Path, timeout_s: float
    ) -> EngineRun:
        (drive_d / BATCH_FILE).write_bytes(freedos_batch_lines(scenario).encode("ascii"))
        place_helpers(scenario, drive_d)
        problem, log = self.play_drives(scenario, drive_c, drive_d, work, timeout_s)
        if problem:
            return EngineRun(None, f"{problem}\n{log}")
        return read_exit_file(drive_d / EXIT_FILE, log)

    def play_drives(self, setup, drive_c: Path, drive_d: Path, work: Path, timeout_s: float):
        """Boots FreeDOS to run D:\\RUN.BAT, already in drive_d, with the
        environment, DOS version and read-only files of setup (a scenario or
        the like), and leaves the drives as the run left them. Returns why it
        failed (None when it ran) and its log."""
        floppy, disk_c, disk_d = work / "a.img", work / "c.img", work / "d.img"
        filled = getattr(setup, "c_free_bytes", None) is not None
        try:
            self.make_floppy(floppy, setup)
            fat_disk.make_disk(disk_c, drive_c, SMALL_DISK_CYLINDERS if filled else DISK_CYLINDERS)
            for name in setup.read_only:
                fat_disk.set_read_only(disk_c, name)
            if filled:
                fat_disk.fill_disk(disk_c, work, setup.c_free_bytes)
            fat_disk.make_disk(disk_d, drive_d, DISK_CYLINDERS)
            drive_b = getattr(setup, "write_protected_b", None)
            if drive_b:
                fat_disk.make_floppy_disk(work / "b.img", drive_b)
        except fat_disk.DiskError as error:
            return f"could not build the disks: {error}", ""
        command = [
            QEMU,
            "-m",
            str(MEMORY_MB),
            *(["-icount", f"shift={self.icount_shift}"] if self.icount_shift is not None else []),
            "-drive",
            f"file={floppy},format=raw,if=floppy,index=0",
            *(
                ["-drive", f"file={work / 'b.img'},format=raw,if=floppy,index=1,readonly=on"]
                if drive_b
                else []
            ),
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
            f"unix:{work / MONITOR_SOCKET},server,nowait",
        ]
        process = subprocess.Popen(
            command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work
        )
        prompt_key = getattr(setup, "prompt_key", None)
        if prompt_key:
            threading.Thread(
                target=answer_prompts, args=(process, work, prompt_key), daemon=True
            ).start()
        try:
            output, _ = process.communicate(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            shot = save_screen(work)
            process.kill()
            process.communicate()
            return f"FreeDOS did not end within {timeout_s:g} s; the screen then: {shot}", ""
        log = output.decode(errors="replace")
        if process.returncode != 0:
            return f"qemu failed (status {process.returncode})", log
        try:
            fat_disk.read_disk(disk_c, drive_c)
            fat_disk.read_disk(disk_d, drive_d)
        except fat_disk.DiskError as error:
            return f"could not read the disks back: {error}", log
        if filled:  # the filler is the engine's, not part of the compared tree
            (drive_c / fat_disk.FILLER_NAME).unlink(missing_ok=True)
        return None, log

    def make_floppy(self, floppy: Path, scenario) -> None:
        shutil.copyfile(self.image, floppy)
        files = {
            "CONFIG.SYS": config_lines(scenario),
            "AUTOEXEC.BAT": autoexec_lines(scenario),
        }
        for name, lines in files.items():
            (floppy.parent / name).write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))
        programs = dict(self.helper_programs())
        held = getattr(scenario, "memory_held_kb", None)
        if held:
            with tempfile.TemporaryDirectory(prefix="vorni-freedos-") as scratch:
                programs[HOLD_NAME] = assemble_com(
                    HELPER_DIR / "hold.s", Path(scratch), {"PARAGRAPHS": held * 1024 // 16}
                )
        for name, program in programs.items():
            (floppy.parent / name).write_bytes(program)
        for name in (*files, *programs):
            fat_disk.mtools_command(
                ["mcopy", "-o", "-i", str(floppy), str(floppy.parent / name), f"::{name}"]
            )

    def helper_programs(self) -> dict[str, bytes]:
        if not self.helpers:
            with tempfile.TemporaryDirectory(prefix="vorni-freedos-") as scratch:
                self.helpers = {
                    name: assemble_com(HELPER_DIR / source, Path(scratch))
                    for name, source in HELPERS.items()
                }
        return self.helpers


def answer_prompts(process, work: Path, key: str) -> None:
    """Types key through qemu's monitor every PROMPT_KEY_EVERY_S seconds
    while the machine runs: the answer to any prompt that waits for one."""
    while process.poll() is None:
        time.sleep(PROMPT_KEY_EVERY_S)
        try:  # one connection a key: the monitor takes one client at a time
            with socket.socket(socket.AF_UNIX) as monitor:
                monitor.connect(str(work / MONITOR_SOCKET))
                monitor.sendall(f"sendkey {key}\n".encode())
                monitor.recv(4096)
        except OSError:
            pass  # the machine is gone, or busy with a screendump


def save_screen(work: Path) -> str:
    """The screen of a machine that hangs, through qemu's monitor, as a PPM
    picture in work; the picture's path or why there is none."""
    shot = work / "screen.ppm"
    try:
        with socket.socket(socket.AF_UNIX) as monitor:
            monitor.settimeout(5)
            monitor.connect(str(work / MONITOR_SOCKET))
            monitor.sendall(f"screendump {shot}\n".encode())
            for _ in range(50):
                if shot.exists() and shot.stat().st_size > 0:
                    break
                time.sleep(0.1)
    except OSError as error:
        return f"none ({error})"
    return str(shot)


def config_lines(scenario) -> list[str]:
    lines = list(CONFIG_LINES)
    # FreeCOM swaps itself out to XMS while a program runs and takes its
    # memory back at the program's end: after LEAVE.COM the memory left
    # would have to hold it. Without XMS it stays whole below.
    if getattr(scenario, "memory_paragraphs", None):
        lines = [line for line in lines if "HIMEM" not in line and line != "DOS=HIGH"]
    if scenario.dos_version:
        lines.append("VERSION={}.{:02d}".format(*scenario.dos_version))
    return lines


def autoexec_lines(scenario) -> list[str]:
    lines = ["@echo off"]
    for name, value in scenario.env.items():
        lines.append(f"set {name}={'' if value is None else value}")
    lines.append("A:\\VGAMODES.COM")
    if getattr(scenario, "memory_held_kb", None):
        lines.append(f"A:\\{HOLD_NAME}")
    return lines + [f"call D:\\{BATCH_FILE}", "A:\\RESET.COM"]


def freedos_batch_lines(scenario) -> str:
    """The DOSBox engine's batch file with the redirection written against the
    program's name: FreeCOM keeps the blank before ">" in the command tail
    (" " where DOSBox passes nothing), so without it the program gets the
    same empty tail on every engine."""
    return batch_lines(scenario).replace(" > D:\\OUT.TXT", ">D:\\OUT.TXT", 1)
