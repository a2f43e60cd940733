#!/usr/bin/env python3
"""Runs FILEOUTC.EXE (file_outcomes.cpp) on FreeDOS, booted in qemu from the
shared FreeDOS floppy with the tree of file_outcomes.h on it, and compares
what it writes with file_outcomes.txt, the answers the simulated PC must also
give (its unit test compares with the same file).

Usage: run_file_outcomes.py FILEOUTC.EXE [--freedos-image IMG] [--record]
--record writes FreeDOS's answers into file_outcomes.txt instead.
Exit status 0 when the answers match, 1 when not, 77 when FreeDOS cannot run."""

import argparse
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import engine_freedos  # noqa: E402
import fat_disk  # noqa: E402
from process import run_process  # noqa: E402
from real_program import batch_file  # noqa: E402
from recorded_answers import check_answers  # noqa: E402

EXPECTED = HERE / "file_outcomes.txt"
DOWN_FILES = [
    "A01.ZIP",
    "ABCD.ZIP",
    "B2.ZIP",
    "README",
    "U401.ZIP",
    "VORNI",
    "VORNI040.EXE",
    "VORNIVRS.TMP",
    "X.Z",
]


def run_freedos(engine, work: Path) -> bytes:
    """Boots FreeDOS from a copy of its floppy holding the tree and
    FILEOUTC.EXE, with a floppy holding only an empty \\SUB as drive B:, and returns what
    FILEOUTC.EXE wrote."""
    boot = work / "A.IMG"
    boot.write_bytes(engine.image.read_bytes())
    second = work / "B.IMG"
    fat_disk.mtools_command(["mformat", "-C", "-i", str(second), "-f", "720", "::"])
    fat_disk.mtools_command(["mmd", "-i", str(second), "::/SUB"])
    fat_disk.mtools_command(["mmd", "-i", str(boot), "::/P", "::/P/TMP", "::/P/DOWN"])
    files = {
        "P/PATH.DAT": b"A:\\P\\",
        "P/RO.DAT": b"kept",
        "P/HID.DAT": b"",
        **{f"P/DOWN/{name}": b"data" for name in DOWN_FILES},
        "FILEOUTC.EXE": engine.dos_exe.read_bytes(),
        "RESET.COM": engine.helper_programs()["RESET.COM"],
        "AUTOEXEC.BAT": batch_file(["@echo off", "A:\\FILEOUTC > A:\\OUT.TXT", "A:\\RESET.COM"]),
    }
    engine_freedos.put_files(boot, files)
    fat_disk.mtools_command(["mattrib", "-i", str(boot), "+r", "::/P/RO.DAT"])
    fat_disk.mtools_command(["mattrib", "-i", str(boot), "+h", "::/P/HID.DAT"])
    command = engine_freedos.qemu_command(boot, [engine_freedos.floppy_drive(second, 1)])
    if run_process(command, 120)[0] is None:
        print("FreeDOS did not end within 120 s")
    try:
        return fat_disk.mtools_command(["mtype", "-i", str(boot), "::/OUT.TXT"])
    except fat_disk.DiskError:
        return b""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("exe", type=Path)
    parser.add_argument("--freedos-image", type=Path, default=engine_freedos.image_path())
    parser.add_argument("--record", action="store_true")
    args = parser.parse_args()
    if not args.exe.is_file():
        print(f"FAIL  {args.exe} is missing: build the DOS programs first")
        return 1
    engine = engine_freedos.FreedosEngine(args.exe, args.freedos_image)
    reason = engine.skip_reason() or engine.problem()
    if reason:
        print(f"SKIP  {reason}")
        return 77
    with tempfile.TemporaryDirectory(prefix="vorni-outcomes-") as temp:
        answers = run_freedos(engine, Path(temp))
    return check_answers(answers, EXPECTED, "FreeDOS", args.record)


if __name__ == "__main__":
    sys.exit(main())
