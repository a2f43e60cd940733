#!/usr/bin/env python3
"""The whole upgrade of the sample suite on DOSBox 0.74 with the stand-in
programs: CMDPROBE.EXE as the command interpreter and MAINPROB.EXE (or a
memory image) as the main program. Checks what only a real DOS shows: the
command tails the interpreter got, and what the main program found after
the hand-off (its command tail, both control blocks, AL/AH, its own name at
the end of the environment, the environment, the video mode and its exit
code passed through); and that a memory image starts at offset 0100h.

Usage: run_hand_off_check.py DOS_BUILD_DIR
Exit status 0 when every check passed, 1 on a failure, 77 without DOSBox."""

import re
import shutil
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import make_stand_in  # noqa: E402
from engine_dosbox import DosboxEngine  # noqa: E402
from real_program import EXIT_FILE, batch_file, exit_code_lines, read_exit_file  # noqa: E402
from scenario import Setup  # noqa: E402
from suite_drives import suite_drives  # noqa: E402

build = Path(sys.argv[1])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(work: Path, main_program: bytes, tail: str) -> int | None:
    """Runs VORNI040 TAIL from C:\\SUITE; the exit code, or None."""
    batch = [
        "@echo off",
        "C:",
        "set COMSPEC=C:\\CMDPROBE.EXE",
        "set PROBE_COMSPEC=Z:\\COMMAND.COM",
        "set PROBE_EXIT=7",
        "cd \\SUITE",
        f"VORNI040{tail} > D:\\OUT.TXT",
        *exit_code_lines(f"D:\\{EXIT_FILE}"),
    ]
    c, d = suite_drives(
        work,
        {
            "C:\\SUITE\\VORNI040.EXE": build / "VORNI040.EXE",
            "C:\\CMDPROBE.EXE": build / "CMDPROBE.EXE",
            "C:\\SUITE\\TOVRIKAN.EXE": main_program,
            "D:\\RUN.BAT": batch_file(batch),
        },
    )
    played = DosboxEngine(build / "VORNI040.EXE").play_drives(Setup(), c, d, work, 120)
    return read_exit_file(d / EXIT_FILE, played.log).exit_code


def fcb(drive: int, name: str, extension: str) -> str:
    return (
        (bytes([drive]) + name.ljust(8).encode() + extension.ljust(3).encode() + bytes(4))
        .hex()
        .upper()
    )


def main() -> int:
    if shutil.which("dosbox") is None:
        print("DOSBox is not installed")
        return 77
    with tempfile.TemporaryDirectory() as scratch:
        work = Path(scratch) / "exe"
        code = run(work, (build / "MAINPROB.EXE").read_bytes(), " Q:x.txt C:y.dat /z")
        check(code == 7, f"exit code of the main program passed through: {code}")
        tails = re.findall(rb"tail=\[(.*)\]", (work / "c" / "CMDPROBE.TXT").read_bytes())
        check(
            tails
            == [
                b"/C copy C:\\SUITE\\_tmp\\morvak02.exe C:\\SUITE",
                b"/C copy C:\\SUITE\\_tmp\\morvak02.obj C:\\SUITE",
                b"/C del C:\\SUITE\\_tmp\\morvak02.exe",
                b"/C del C:\\SUITE\\_tmp\\morvak02.obj",
                b"/C del C:\\DOWN\\???.zip",
                b"/C del vorni*.*",
            ],
            f"the interpreter's tails: {tails}",
        )
        found = (work / "c" / "MAINPROB.TXT").read_text(errors="replace").splitlines()
        expected = [
            "tail=[ Q:x.txt C:y.dat /z]",
            "fcb1=" + fcb(0, "X", "TXT"),  # DOSBox's parser puts 0 for the invalid Q:
            "fcb2=" + fcb(3, "Y", "DAT"),
            "ax=0000",  # as DOSBox gives a direct start: the blocks name valid drives
            "env=PROBE_EXIT=7",
            "name=C:\\SUITE\\TOVRIKAN.EXE",
            "mode=03",
        ]
        for line in expected:
            check(line in found, f"the main program's record holds {line!r}: {found}")

        code = run(Path(scratch) / "image", make_stand_in.image(43), "")
        check(code == 43, f"a memory image reads its exit code at 010Ah: {code}")
    for failure in failures:
        print("FAIL", failure)
    print("hand-off on DOSBox:", "passed" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
