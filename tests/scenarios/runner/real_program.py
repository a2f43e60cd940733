"""What the engines that start the real VORNI040.EXE share: the file to
start and the check that it and the engine's host tools are there; the batch
file D:\\RUN.BAT that starts it and writes its exit code to D:\\EXIT.TXT
through an IF ERRORLEVEL ladder (DOS gives the host no exit code of its own),
and the reading of that file."""

import dataclasses
import shutil
from pathlib import Path

from com_program import LEAVE_NAME, leave_program
from scenario import EngineRun

BATCH_FILE = "RUN.BAT"
EXIT_FILE = "EXIT.TXT"


@dataclasses.dataclass
class Played:
    """How an engine's run of D:\\RUN.BAT went."""

    problem: str | None  # why it did not run to its end; None when it did
    log: str  # what the engine printed
    note: str = ""  # what the engine had to do to get the run


class RealProgramEngine:
    # (command, Debian package) pairs the engine needs on the host.
    tools: tuple = ()
    # How the batch file redirects the program's standard output.
    redirection = " > "

    def __init__(self, dos_exe: Path):
        self.dos_exe = dos_exe

    def skip_reason(self) -> str | None:
        """Why the engine cannot run here for want of test data kept outside
        the repository; None when it can."""
        return None

    def problem(self) -> str | None:
        if not self.dos_exe.is_file():
            return (
                f"{self.dos_exe} is missing: build it first"
                " (cmake --preset dos && cmake --build --preset dos)"
            )
        for tool, package in self.tools:
            if not shutil.which(tool):
                return f"{tool} is not installed (apt-get install {package})"
        return None

    def program_bytes(self) -> bytes:
        return self.dos_exe.read_bytes()

    def run(
        self, scenario, drive_c: Path, drive_d: Path, work: Path, timeout_s: float
    ) -> EngineRun:
        (drive_d / BATCH_FILE).write_bytes(batch_file(scenario_lines(scenario, self.redirection)))
        if scenario.memory_paragraphs:
            (drive_d / LEAVE_NAME).write_bytes(leave_program(scenario.memory_paragraphs))
        played = self.play_drives(scenario, drive_c, drive_d, work, timeout_s)
        if played.problem:
            return EngineRun(None, f"{played.problem}\n{played.log}", played.note)
        return dataclasses.replace(
            read_exit_file(drive_d / EXIT_FILE, played.log), note=played.note
        )

    def play_drives(
        self, setup, drive_c: Path, drive_d: Path, work: Path, timeout_s: float
    ) -> Played:
        """Runs D:\\RUN.BAT, already in drive_d, with the environment and DOS
        version of setup (a scenario or the like) and leaves the drives as the
        run left them."""
        raise NotImplementedError


def batch_file(lines: list[str]) -> bytes:
    """A DOS batch file of the lines."""
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def exit_code_lines(exit_file: str) -> list[str]:
    """Batch lines that write the exit code of the program before them into
    exit_file (a DOS path), through IF ERRORLEVEL from 255 down."""
    lines = [f"if errorlevel {code} goto code{code}" for code in range(255, -1, -1)]
    for code in range(255, -1, -1):
        lines += [f":code{code}", f"echo {code} > {exit_file}", "goto end"]
    return lines + [":end"]


def scenario_lines(scenario, redirection: str) -> list[str]:
    """Starts the program from the scenario's current directory, as a vendor's
    install does, and records its exit code. LEAVE.COM goes first when the
    scenario sets the program's memory."""
    drive, directory = scenario.cwd[:2], scenario.cwd[2:] or "\\"
    lines = ["@echo off", drive, f"cd {directory}"]
    if scenario.memory_paragraphs:
        lines.append(f"D:\\{LEAVE_NAME}")
    lines.append(f"{scenario.exe}{scenario.tail}{redirection}D:\\OUT.TXT")
    return lines + exit_code_lines(f"D:\\{EXIT_FILE}")


def read_exit_file(exit_file: Path, log: str) -> EngineRun:
    """The exit code the batch file wrote, or None with why."""
    if not exit_file.exists():
        return EngineRun(None, f"the batch file wrote no exit code\n{log}")
    text = exit_file.read_text(errors="replace").strip()
    try:
        return EngineRun(int(text), log)
    except ValueError:
        return EngineRun(None, f"unreadable exit code {text!r}\n{log}")
