"""What the engines that start the real VORNI040.EXE share: the file to
start, and the check that it and the engine's host tools are there."""
import shutil
from pathlib import Path


class RealProgramEngine:
    # (command, Debian package) pairs the engine needs on the host.
    tools: tuple = ()

    def __init__(self, dos_exe: Path):
        self.dos_exe = dos_exe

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
