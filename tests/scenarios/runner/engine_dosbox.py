"""DOSBox 0.74, headless: the real VORNI040.EXE on drives mounted from host
directories. Standard output goes to D:\\OUT.TXT; the exit code reaches the
host only through a batch file's IF ERRORLEVEL ladder, written to D:\\EXIT.TXT."""

import os
import signal
import subprocess
from pathlib import Path

from com_program import LEAVE_NAME, leave_program
from exit_file import read_exit_file
from real_program import RealProgramEngine
from scenario import EngineRun

EXIT_FILE = "EXIT.TXT"
BATCH_FILE = "RUN.BAT"

# Quiet and fast: no sound devices, no MIDI; the [cpu] section comes from
# cpu_section.
CONF_HEAD = """\
[sdl]
fullscreen=false
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
"""


def cpu_section(fixed_cycles: int | None = None) -> str:
    """As many cycles as the host gives; or, for a counted run, a fixed N
    cycles per emulated millisecond on the normal core as a Pentium, where
    one instruction of the program costs one cycle and RDTSC counts the
    cycles run: N=30000 emulates 30 million instructions a second."""
    if fixed_cycles is None:
        return "[cpu]\ncycles=max\n"
    return f"[cpu]\ncore=normal\ncputype=pentium_slow\ncycles=fixed {fixed_cycles}\n"


class DosboxEngine(RealProgramEngine):
    name = "dosbox"
    dosbox = "dosbox"
    tools = ((dosbox, "dosbox"),)

    def __init__(self, dos_exe: Path, fixed_cycles: int | None = None):
        super().__init__(dos_exe)
        self.fixed_cycles = fixed_cycles

    def run(
        self, scenario, drive_c: Path, drive_d: Path, work: Path, timeout_s: float
    ) -> EngineRun:
        (drive_d / BATCH_FILE).write_bytes(batch_lines(scenario).encode("ascii"))
        place_helpers(scenario, drive_d)
        problem, log = self.play_drives(scenario, drive_c, drive_d, work, timeout_s)
        if problem:
            return EngineRun(None, f"{problem}\n{log}")
        return read_exit_file(drive_d / EXIT_FILE, log)

    def play_drives(self, setup, drive_c: Path, drive_d: Path, work: Path, timeout_s: float):
        """Runs D:\\RUN.BAT, already in drive_d, with the environment and DOS
        version of setup (a scenario or the like) on the host directories
        themselves. Returns why it failed (None when it ran) and its log."""
        conf = work / "dosbox.conf"
        conf.write_text(
            CONF_HEAD + cpu_section(self.fixed_cycles) + autoexec(setup, drive_c, drive_d)
        )
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        process = subprocess.Popen(
            [self.dosbox, "-conf", str(conf)],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            env=environment,
            cwd=work,
            start_new_session=True,
        )
        try:
            output, _ = process.communicate(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
            return f"DOSBox did not end within {timeout_s:g} s", output.decode(errors="replace")
        return None, output.decode(errors="replace")


def autoexec(scenario, drive_c: Path, drive_d: Path) -> str:
    lines = ["[autoexec]", f'mount c "{drive_c}"', f'mount d "{drive_d}"']
    for name, value in scenario.env.items():
        lines.append(f"set {name}={'' if value is None else value}")
    if scenario.dos_version:
        lines.append("ver set {} {}".format(*scenario.dos_version))
    lines += [f"call D:\\{BATCH_FILE}", "exit"]
    return "\n".join(lines) + "\n"


def place_helpers(scenario, drive_d: Path) -> None:
    """The helper programs the batch file starts, on drive D: LEAVE.COM when
    the scenario sets the program's memory."""
    if scenario.memory_paragraphs:
        (drive_d / LEAVE_NAME).write_bytes(leave_program(scenario.memory_paragraphs))


def batch_lines(scenario) -> str:
    """Starts the program from the scenario's current directory, as a vendor's
    install does, and records its exit code. LEAVE.COM goes first when the
    scenario sets the program's memory."""
    drive, directory = scenario.cwd[:2], scenario.cwd[2:] or "\\"
    lines = ["@echo off", drive, f"cd {directory}"]
    if scenario.memory_paragraphs:
        lines.append(f"D:\\{LEAVE_NAME}")
    lines.append(f"{scenario.exe}{scenario.tail} > D:\\OUT.TXT")
    lines += [f"if errorlevel {code} goto code{code}" for code in range(255, -1, -1)]
    for code in range(255, -1, -1):
        lines += [f":code{code}", f"echo {code} > D:\\{EXIT_FILE}", "goto end"]
    lines.append(":end")
    return "\r\n".join(lines) + "\r\n"
