"""Drives C and D for a test or a figure that runs the real program on the
sample suite: a copy of the suite on C, an empty D, and the programs and
files it names in their places."""

import shutil
from pathlib import Path

import drive_tree

SAMPLE_SUITE = Path(__file__).resolve().parents[2] / "sample-suite"


def suite_drives(work: Path, files: dict, suite: Path = SAMPLE_SUITE) -> tuple[Path, Path]:
    """Fresh drives work/c and work/d, with each of files (DOS path ->
    bytes, or the host file to copy) in its place, over the suite's file of
    that name: {"C:\\\\SUITE\\\\VORNI040.EXE": exe, "D:\\\\LEAVE.COM": b"..."}."""
    shutil.rmtree(work, ignore_errors=True)
    c, d = work / "c", work / "d"
    shutil.copytree(suite, c)
    d.mkdir(parents=True)
    for name, content in files.items():
        path = drive_tree.host_path({"C": c, "D": d}[name[0].upper()], name)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content.read_bytes() if isinstance(content, Path) else content)
    return c, d
