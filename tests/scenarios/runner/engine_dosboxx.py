"""DOSBox-X, headless under Node (the emulators package in tests/engines/dosboxx):
the real VORNI040.EXE on drives C and D loaded into the emulator's own file
system and written back to the host directories when the run is over. The
batch file and the autoexec are DOSBox's: standard output to D:\\OUT.TXT, the
exit code through the IF ERRORLEVEL ladder to D:\\EXIT.TXT."""

import os
import shutil
import signal
import subprocess
from pathlib import Path

from engine_dosbox import BATCH_FILE, EXIT_FILE, autoexec, batch_lines
from exit_file import read_exit_file
from real_program import RealProgramEngine
from scenario import EngineRun

ENGINE_DIR = Path(__file__).resolve().parents[2] / "engines" / "dosboxx"

# run.js's status when the emulator itself broke down. This build of DOSBox-X
# now and then fails inside its own file closing when a program that wrote
# to a redirected standard output ends (a call through a null function in
# DOS_CloseFile from DOS_Terminate, about one run in five, more often on a
# loaded machine; once in device_CON::Write as its shell starts): the run is then
# played again on fresh copies of the drives, a few times at most.
EMULATOR_BROKE = 3
ATTEMPTS = 8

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

    def problem(self) -> str | None:
        problem = super().problem()
        if not problem and not (ENGINE_DIR / "node_modules" / "emulators").is_dir():
            problem = f"the emulators package is not installed in {ENGINE_DIR}: run tools/ensure-npm.sh"
        return problem

    def run(self, scenario, drive_c: Path, drive_d: Path, work: Path, timeout_s: float) -> EngineRun:
        (drive_d / BATCH_FILE).write_bytes(batch_lines(scenario).encode("ascii"))
        problem, log = self.play_drives(scenario, drive_c, drive_d, work, timeout_s)
        if problem:
            return EngineRun(None, f"{problem}\n{log}")
        return read_exit_file(drive_d / EXIT_FILE, log)

    def play_drives(self, setup, drive_c: Path, drive_d: Path, work: Path, timeout_s: float):
        """Runs D:\\RUN.BAT, already in drive_d, with the environment and DOS
        version of setup (a scenario or the like) and leaves the drives as the
        run left them. Returns why it failed (None when it ran) and its log."""
        conf = work / "dosboxx.conf"
        # The emulator's folders c and d, as run.js names them, not host paths.
        conf.write_text(CONF_HEAD + autoexec(setup, Path("c"), Path("d")))
        before = work / "before"
        for drive in (drive_c, drive_d):
            shutil.copytree(drive, before / drive.name)
        log = ""
        for attempt in range(1, ATTEMPTS + 1):
            status, output = self.play(conf, drive_c, drive_d, work, timeout_s)
            log += output
            if status != EMULATOR_BROKE:
                break
            log += f"(the emulator broke down, attempt {attempt} of {ATTEMPTS})\n"
            for drive in (drive_c, drive_d):
                shutil.rmtree(drive)
                shutil.copytree(before / drive.name, drive)
        if status is None:
            return f"DOSBox-X did not end within {timeout_s:g} s", log
        if status != 0:
            return f"run.js failed (status {status})", log
        return None, log

    def play(self, conf: Path, drive_c: Path, drive_d: Path, work: Path, timeout_s: float):
        """One run of run.js: its status (None when it timed out) and output."""
        process = subprocess.Popen(
            [self.node, str(ENGINE_DIR / "run.js"), str(conf), str(drive_c), str(drive_d), EXIT_FILE],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            cwd=work,
            start_new_session=True,
        )
        try:
            output, _ = process.communicate(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
            return None, output.decode(errors="replace")
        return process.returncode, output.decode(errors="replace")

