"""The simulated PC: vorni-sim runs the program's logic on host directories."""

import subprocess
from pathlib import Path

from drive_tree import host_path, lay_over
from scenario import EngineRun

# vorni-sim runs the logic, not the file: on drive C the program's file is a
# stand-in, there only so that its presence or removal can be checked.
PROGRAM_STAND_IN = b"VORNI040 stand-in: the simulated PC runs the program's logic itself\r\n"
# A drive C that is filled up (c_free_bytes) is the DOS engines' small disk:
# FAT16 of 1 MB with clusters of one sector.
SMALL_DISK_CLUSTER_BYTES = 512


class SimEngine:
    name = "sim"

    def __init__(self, vorni_sim: Path):
        self.vorni_sim = vorni_sim

    def skip_reason(self) -> str | None:
        return None  # it needs nothing from outside the repository

    def problem(self) -> str | None:
        if not self.vorni_sim.is_file():
            return f"vorni-sim not found at {self.vorni_sim}: build the host tree first"
        return None

    def program_bytes(self) -> bytes:
        return PROGRAM_STAND_IN

    def run(
        self, scenario, drive_c: Path, drive_d: Path, work: Path, timeout_s: float
    ) -> EngineRun:
        command = [
            str(self.vorni_sim),
            "--drive",
            f"C={drive_c}",
            "--drive",
            f"D={drive_d}",
            "--cwd",
            scenario.cwd,
            "--stdout-file",
            "D:\\OUT.TXT",
            # The drives are the run's own copies: the runner reads what is left.
            "--write-back",
        ]
        if scenario.dos_version:
            major, minor = scenario.dos_version
            command += ["--dos", f"{major}.{minor:02d}"]
        if scenario.tail:
            command += ["--tail", scenario.tail]
        if scenario.memory_paragraphs:
            command += ["--memory", str(scenario.memory_paragraphs)]
        if scenario.c_free_bytes is not None:
            command += [
                "--free",
                f"C={scenario.c_free_bytes}",
                "--cluster",
                f"C={SMALL_DISK_CLUSTER_BYTES}",
            ]
        # vorni-sim reads a host file without owner-write as read-only.
        for name in scenario.read_only:
            path = host_path(drive_c, name)
            path.chmod(path.stat().st_mode & ~0o222)
        if scenario.write_protected_b:
            drive_b = work / "b"
            lay_over(scenario.write_protected_b, drive_b)
            command += ["--drive", f"B={drive_b}", "--write-protected", "B"]
        for name, value in scenario.env.items():
            # "NAME=" removes one of the machine's own strings (PATH, COMSPEC).
            command += ["--env", f"{name}={'' if value is None else value}"]
        try:
            done = subprocess.run(command, capture_output=True, timeout=timeout_s)
        except subprocess.TimeoutExpired:
            return EngineRun(None, f"vorni-sim did not end within {timeout_s:g} s")
        log = (done.stdout + done.stderr).decode("cp737", "replace")
        if done.returncode < 0 or done.returncode == 125:
            return EngineRun(None, f"vorni-sim failed (status {done.returncode}):\n{log}")
        return EngineRun(done.returncode, log)
