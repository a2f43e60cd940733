"""DOSBox 0.74, headless: the real VORNI040.EXE on drives mounted from host
directories. Standard output goes to D:\\OUT.TXT; the exit code reaches the
host only through a batch file's IF ERRORLEVEL ladder, written to D:\\EXIT.TXT."""

import os
from pathlib import Path

from process import run_process
from real_program import BATCH_FILE, Played, RealProgramEngine

# A batch file's line for code page 737 on the screen, as a Greek user's DOS
# shows it: DOSBox 0.74's and DOSBox-X's own KEYB load it with no file of
# their own ("keyb gk" alone loads 869, other letters for the same bytes).
# In the autoexec DOSBox-X runs no line after it.
GREEK_SCREEN = "keyb gk 737"

# Quiet: no sound devices, no MIDI.
QUIET = """\
[sdl]
fullscreen=false
output=surface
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


def dosbox_conf(autoexec: list[str], cycles: str | int | None = "max") -> str:
    """A quiet configuration whose autoexec runs the lines, at the pace of
    cycles (cpu_section)."""
    return QUIET + cpu_section(cycles) + "[autoexec]\n" + "\n".join(autoexec) + "\n"


def cpu_section(cycles: str | int | None) -> str:
    """The [cpu] section: "max", as many cycles as the host gives; None,
    DOSBox's own pace, which runs whose timing a picture or a key depends on
    keep; a number N, a counted run: fixed N cycles per emulated millisecond
    on the normal core as a Pentium, where one instruction of the program
    costs one cycle and RDTSC counts the cycles run (N=30000 emulates 30
    million instructions a second)."""
    if cycles is None:
        return ""
    if isinstance(cycles, int):
        return f"[cpu]\ncore=normal\ncputype=pentium_slow\ncycles=fixed {cycles}\n"
    return f"[cpu]\ncycles={cycles}\n"


def headless_environment() -> dict:
    """The environment of a DOSBox without a display or sound of its own."""
    return dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")


def autoexec(setup, drive_c: Path, drive_d: Path) -> list[str]:
    """Mounts the drives, sets the environment and the DOS version of setup
    (a scenario or the like) and calls D:\\RUN.BAT."""
    lines = [f'mount c "{drive_c}"', f'mount d "{drive_d}"']
    for name, value in setup.env.items():
        lines.append(f"set {name}={'' if value is None else value}")
    if setup.dos_version:
        lines.append("ver set {} {}".format(*setup.dos_version))
    return lines + [f"call D:\\{BATCH_FILE}", "exit"]


class DosboxEngine(RealProgramEngine):
    name = "dosbox"
    dosbox = "dosbox"
    tools = ((dosbox, "dosbox"),)

    def __init__(self, dos_exe: Path, fixed_cycles: int | None = None):
        """fixed_cycles: a counted run at that many cycles a millisecond
        (cpu_section)."""
        super().__init__(dos_exe)
        self.cycles = fixed_cycles or "max"

    def play_drives(
        self, setup, drive_c: Path, drive_d: Path, work: Path, timeout_s: float
    ) -> Played:
        """Runs D:\\RUN.BAT on the host directories themselves."""
        conf = work / "dosbox.conf"
        conf.write_text(dosbox_conf(autoexec(setup, drive_c, drive_d), self.cycles))
        status, output = run_process(
            [self.dosbox, "-conf", str(conf)], timeout_s, env=headless_environment(), cwd=work
        )
        if status is None:
            return Played(f"DOSBox did not end within {timeout_s:g} s", output)
        return Played(None, output)
