"""DOSBox-X, headless under Node (the emulators package in tests/engines/dosboxx):
the real VORNI040.EXE on drives C and D loaded into the emulator's own file
system and written back to the host directories when the run is over. The
batch file and the autoexec are DOSBox's: standard output to D:\\OUT.TXT, the
exit code through the IF ERRORLEVEL ladder to D:\\EXIT.TXT."""

import re
import shutil
from pathlib import Path

from engine_dosbox import autoexec
from process import run_process
from real_program import EXIT_FILE, Played, RealProgramEngine

ENGINE_DIR = Path(__file__).resolve().parents[2] / "engines" / "dosboxx"

# run.js's status when the emulator itself broke down; its output then names
# the error and the emulator's functions on the call stack (see run.js).
EMULATOR_BROKE = 3
ATTEMPTS = 8
BREAKDOWN_LINES = re.compile(
    r"^run\.js: the emulator broke down: (.*)\nrun\.js: in (.*)$", re.MULTILINE
)


# The one breakdown of this DOSBox-X build that is played again: its error
# and the innermost functions on the stack. The package builds DOSBox-X with
# asyncify: each time its run loop starts, once 24 ms of host time have
# passed, it yields to Node by unwinding the C++ stack and winding it up
# again, and only the functions on the build's list survive that;
# DOS_Terminate is not on it. When a process ends, DOS_Terminate closes the
# process's handles, and closing a host file whose last action was a write
# stamps its date and time, which DOSBox-X asks of DOS by running INT 21h
# AH=2Ah and 2Ch in the emulated CPU: its run loop, and with it a yield, then
# comes inside DOS_Terminate. Any program whose redirected output was written
# since the batch file opened it can meet that as it ends: the command
# interpreter that VORNI040 starts, DOSBox-X's own COMMAND /C COPY from the
# batch file, a probe that writes one line and ends (breakdowns.py in
# tests/engines/dosboxx measures them).
CLOSING_AT_END = (
    "null function or function signature mismatch",
    ("DOS_CloseFile", "DOS_Terminate"),
)


def known_breakdown(output: str) -> bool:
    """Whether run.js reported, in output, the breakdown in closing a written
    file as a process ended."""
    found = BREAKDOWN_LINES.search(output)
    if not found:
        return False
    message, innermost = CLOSING_AT_END
    frames = tuple(found.group(2).split(" < "))
    return found.group(1) == message and frames[: len(innermost)] == innermost


# As fast as the host allows, without the welcome banner and without ANSI.SYS;
# the package's own defaults otherwise. With ANSI.SYS the shell clears the
# screen as it starts with an escape sequence, and the sequence's handler
# (device_CON::ESC_BRACKET_J, not on the build's list either) scrolls the
# screen through INT 10h in the emulated CPU, so a yield can come inside it:
# about one start in fifteen broke down there, in device_CON::Write, before
# the batch file began. No program of a scenario writes escape sequences.
CONF_HEAD = """\
[dosbox]
startbanner=false
[cpu]
cycles=max
[dos]
ansi.sys=false
"""


class DosboxXEngine(RealProgramEngine):
    name = "dosboxx"
    node = "node"
    tools = ((node, "nodejs npm"),)

    def __init__(self, dos_exe: Path, screen: Path | None = None):
        """screen: where each run leaves the last picture of the screen in
        the 640x480 mode, 3 bytes (RGB) a pixel (run.js)."""
        super().__init__(dos_exe)
        self.screen = screen

    def problem(self) -> str | None:
        problem = super().problem()
        if not problem and not (ENGINE_DIR / "node_modules" / "emulators").is_dir():
            problem = (
                f"the emulators package is not installed in {ENGINE_DIR}: run tools/ensure-npm.sh"
            )
        return problem

    def play_drives(
        self, setup, drive_c: Path, drive_d: Path, work: Path, timeout_s: float
    ) -> Played:
        """Runs D:\\RUN.BAT, playing it again on fresh copies of the drives
        after the emulator broke down closing a written file as a process
        ended; any other breakdown fails the run. The note says how many
        times it was played again."""
        conf = work / "dosboxx.conf"
        # The emulator's folders c and d, as run.js names them, not host paths.
        conf.write_text(
            CONF_HEAD + "[autoexec]\n" + "\n".join(autoexec(setup, Path("c"), Path("d")))
        )
        before = work / "before"
        for drive in (drive_c, drive_d):
            shutil.copytree(drive, before / drive.name)
        log = ""
        for attempt in range(1, ATTEMPTS + 1):
            status, output = self.play(conf, drive_c, drive_d, work, timeout_s)
            log += output
            known = status == EMULATOR_BROKE and known_breakdown(output)
            if not known:
                break
            log += (
                f"(DOSBox-X broke down closing a written file as a process ended:"
                f" attempt {attempt} of {ATTEMPTS})\n"
            )
            for drive in (drive_c, drive_d):
                shutil.rmtree(drive)
                shutil.copytree(before / drive.name, drive)
        note = replay_note(attempt - 1)
        if status is None:
            return Played(f"DOSBox-X did not end within {timeout_s:g} s", log, note)
        if status == EMULATOR_BROKE:
            if known:
                return Played(f"DOSBox-X broke down in each of {ATTEMPTS} attempts", log, note)
            return Played("DOSBox-X broke down in a way not known to be its own", log, note)
        if status != 0:
            return Played(f"run.js failed (status {status})", log, note)
        return Played(None, log, note)

    def play(self, conf: Path, drive_c: Path, drive_d: Path, work: Path, timeout_s: float):
        """One run of run.js: its status (None when it timed out) and output."""
        command = [self.node, str(ENGINE_DIR / "run.js"), str(conf), str(drive_c), str(drive_d)]
        command.append(EXIT_FILE)
        if self.screen:
            command.append(str(self.screen))
        return run_process(command, timeout_s, cwd=work)


def replay_note(replays: int) -> str:
    """How many times a run was played again; empty when never."""
    if not replays:
        return ""
    times = "once" if replays == 1 else f"{replays} times"
    return f"played again {times}: DOSBox-X broke down closing a written file as a process ended"
