"""FreeDOS booted in qemu-system-i386: a real DOS kernel and command
interpreter (FreeCOM) running the real VORNI040.EXE.

A scratch copy of the FreeDOS boot floppy gets an AUTOEXEC.BAT that sets the
scenario's environment, calls D:\\RUN.BAT (standard output to D:\\OUT.TXT,
the exit code through the IF ERRORLEVEL ladder to D:\\EXIT.TXT) and then
starts a tiny program that resets the machine through the keyboard
controller, which ends qemu (-no-reboot).
Drives C and D are raw hard disk images, one FAT16 partition each, filled from
the run's host directories and read back into them afterwards.

The floppy image is test data kept outside the repository: FREEDOS_IMG or
../shared/dos/freedos722.img beside the source tree. Without it every FreeDOS
run is skipped, and says why."""

import os
import shutil
import socket
import sys
import tempfile
import threading
import time
from pathlib import Path

import fat_disk
from com_program import assemble_com
from process import run_process
from real_program import BATCH_FILE, Played, RealProgramEngine, batch_file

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
# Started before the scenario's batch file when it asks for a Greek screen
# (greek_screen): code page 737 in the graphics modes (see font737.s), its
# glyphs drawn from the same console fonts as the simulated PC's
# (tools/make_font.py).
FONT_NAME = "FONT737.COM"
FONT_SOURCES = [
    f"/usr/share/consolefonts/{name}.psf.gz"
    for name in ("FullGreek-VGA16", "FullGreek-Fixed16", "Uni2-VGA16", "Lat15-VGA16")
]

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


def floppy_drive(image: Path, index: int, readonly: bool = False) -> str:
    """qemu's -drive option for a floppy image as drive A: (0) or B: (1)."""
    return f"file={image},format=raw,if=floppy,index={index}" + (",readonly=on" if readonly else "")


def hard_disk(image: Path, index: int) -> str:
    """qemu's -drive option for a hard disk image as drive C: (0) or D: (1)."""
    return f"file={image},format=raw,if=ide,index={index},media=disk"


def qemu_command(
    floppy: Path, drives=(), monitor: str = "none", parallel: str = "none", options=()
) -> list[str]:
    """qemu booting FreeDOS from floppy with the other drives (-drive
    options), no display, no serial port, ending at the machine's reset."""
    command = [QEMU, "-m", str(MEMORY_MB), "-drive", floppy_drive(floppy, 0)]
    for drive in drives:
        command += ["-drive", drive]
    command += ["-boot", "a", "-display", "none", "-no-reboot", "-serial", "none"]
    return command + ["-parallel", parallel, "-monitor", monitor, *options]


class FreedosEngine(RealProgramEngine):
    name = "freedos"
    tools = ((QEMU, "qemu-system-x86"), ("mcopy", "mtools"), ("as", "binutils"))
    # FreeCOM keeps the blank before ">" in the command tail (" " where DOSBox
    # passes nothing): written against the program's name, the program gets
    # the same empty tail on every engine.
    redirection = ">"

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
        self.counting = [] if icount_shift is None else ["-icount", f"shift={icount_shift}"]
        self.stamp_scale = 1 << (icount_shift or 0)
        self.helpers = {}  # name -> bytes, once assembled

    def skip_reason(self) -> str | None:
        if not self.image.is_file():
            return (
                f"no FreeDOS boot floppy at {self.image}"
                " (set FREEDOS_IMG to play the scenarios on FreeDOS)"
            )
        return None

    def play_drives(
        self, setup, drive_c: Path, drive_d: Path, work: Path, timeout_s: float
    ) -> Played:
        """Boots FreeDOS to run D:\\RUN.BAT, with the read-only files, the
        disk space and the drive B of setup too."""
        monitor = f"unix:{work / MONITOR_SOCKET},server,nowait"
        try:
            command = self.machine(setup, drive_c, drive_d, work, monitor=monitor)
        except fat_disk.DiskError as error:
            return Played(f"could not build the disks: {error}", "")
        ended = threading.Event()
        if setup.prompt_key:
            prompts = (ended, work, setup.prompt_key)
            threading.Thread(target=answer_prompts, args=prompts, daemon=True).start()
        shot = []
        status, log = run_process(
            command, timeout_s, on_timeout=lambda: shot.append(save_screen(work)), cwd=work
        )
        ended.set()
        if status is None:
            return Played(
                f"FreeDOS did not end within {timeout_s:g} s; the screen then: {shot[0]}", ""
            )
        if status != 0:
            return Played(f"qemu failed (status {status})", log)
        try:
            self.read_back(setup, drive_c, drive_d, work)
        except fat_disk.DiskError as error:
            return Played(f"could not read the disks back: {error}", log)
        return Played(None, log)

    def machine(
        self, setup, drive_c: Path, drive_d: Path, work: Path, options=(), **qemu
    ) -> list[str]:
        """Builds the boot floppy and the disks of drives C and D (and B) in
        work from setup and the drives, and returns the command that boots
        them, counted when the engine counts; qemu's options go to
        qemu_command."""
        floppy, disk_c, disk_d = work / "a.img", work / "c.img", work / "d.img"
        filled = setup.c_free_bytes is not None
        self.make_floppy(floppy, setup)
        fat_disk.make_disk(disk_c, drive_c, SMALL_DISK_CYLINDERS if filled else DISK_CYLINDERS)
        for name in setup.read_only:
            fat_disk.set_read_only(disk_c, name)
        if filled:
            fat_disk.fill_disk(disk_c, work, setup.c_free_bytes)
        fat_disk.make_disk(disk_d, drive_d, DISK_CYLINDERS)
        drives = [hard_disk(disk_c, 0), hard_disk(disk_d, 1)]
        if setup.write_protected_b:
            fat_disk.make_floppy_disk(work / "b.img", setup.write_protected_b)
            drives.append(floppy_drive(work / "b.img", 1, readonly=True))
        return qemu_command(floppy, drives, options=[*self.counting, *options], **qemu)

    def read_back(self, setup, drive_c: Path, drive_d: Path, work: Path) -> None:
        """Drives C and D as the run left the disks that machine() built."""
        fat_disk.read_disk(work / "c.img", drive_c)
        fat_disk.read_disk(work / "d.img", drive_d)
        if setup.c_free_bytes is not None:  # the filler is the engine's, not the run's
            (drive_c / fat_disk.FILLER_NAME).unlink(missing_ok=True)

    def make_floppy(self, floppy: Path, setup) -> None:
        shutil.copyfile(self.image, floppy)
        files = {
            "CONFIG.SYS": batch_file(config_lines(setup)),
            "AUTOEXEC.BAT": batch_file(autoexec_lines(setup)),
            **self.helper_programs(),
        }
        if setup.memory_held_kb:
            with tempfile.TemporaryDirectory(prefix="vorni-freedos-") as scratch:
                paragraphs = {"PARAGRAPHS": setup.memory_held_kb * 1024 // 16}
                files[HOLD_NAME] = assemble_com(HELPER_DIR / "hold.s", Path(scratch), paragraphs)
        if setup.greek_screen:
            files[FONT_NAME] = greek_screen_program()
        put_files(floppy, files)

    def helper_programs(self) -> dict[str, bytes]:
        if not self.helpers:
            with tempfile.TemporaryDirectory(prefix="vorni-freedos-") as scratch:
                self.helpers = {
                    name: assemble_com(HELPER_DIR / source, Path(scratch))
                    for name, source in HELPERS.items()
                }
        return self.helpers


def greek_screen_program() -> bytes:
    """FONT737.COM: the resident code and, after it, the code page 737 font."""
    sys.path.insert(0, str(SOURCE_ROOT / "tools"))
    import make_font

    fonts = [make_font.read_psf1(path) for path in FONT_SOURCES]
    with tempfile.TemporaryDirectory(prefix="vorni-freedos-") as scratch:
        code = assemble_com(HELPER_DIR / "font737.s", Path(scratch))
    return code + b"".join(make_font.page_glyphs(fonts, "CP737"))


def put_files(image: Path, files: dict[str, bytes]) -> None:
    """Writes each file (a path on the image, "P/PATH.DAT") into a FAT
    image, over one of that name."""
    with tempfile.TemporaryDirectory(prefix="vorni-floppy-") as scratch:
        for name, data in files.items():
            source = Path(scratch) / "file"
            source.write_bytes(data)
            fat_disk.mtools_command(["mcopy", "-o", "-i", str(image), str(source), f"::/{name}"])


def answer_prompts(ended: threading.Event, work: Path, key: str) -> None:
    """Types key through qemu's monitor every PROMPT_KEY_EVERY_S seconds
    until the machine has ended: the answer to any prompt that waits for one."""
    while not ended.wait(PROMPT_KEY_EVERY_S):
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


def config_lines(setup) -> list[str]:
    lines = list(CONFIG_LINES)
    # FreeCOM swaps itself out to XMS while a program runs and takes its
    # memory back at the program's end: after LEAVE.COM the memory left
    # would have to hold it. Without XMS it stays whole below.
    if setup.memory_paragraphs:
        lines = [line for line in lines if "HIMEM" not in line and line != "DOS=HIGH"]
    if setup.dos_version:
        lines.append("VERSION={}.{:02d}".format(*setup.dos_version))
    return lines


def autoexec_lines(setup) -> list[str]:
    lines = ["@echo off"]
    for name, value in setup.env.items():
        lines.append(f"set {name}={'' if value is None else value}")
    lines.append("A:\\VGAMODES.COM")
    if setup.greek_screen:
        lines.append(f"A:\\{FONT_NAME}")
    if setup.memory_held_kb:
        lines.append(f"A:\\{HOLD_NAME}")
    return lines + [f"call D:\\{BATCH_FILE}", "A:\\RESET.COM"]
