#!/usr/bin/env python3
"""Plays the groups of BACKEND.EXE (backend_check.cpp) on DOS machines and
checks each group's exit code: in DOSBox 0.74, and in FreeDOS booted in qemu
from the shared FreeDOS floppy, where drive B: gives real critical errors (a
write-protected disk, then no disk at all).

Usage: run_backend_check.py BACKEND.EXE [--freedos-image IMG]
Exit status 0 when every run passed, 1 on a failure, 77 when neither machine
is available."""

import argparse
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import engine_freedos  # noqa: E402
import fat_disk  # noqa: E402
from engine_dosbox import DosboxEngine  # noqa: E402
from process import run_process  # noqa: E402
from real_program import batch_file  # noqa: E402
from scenario import Setup  # noqa: E402

# (group letter, redirected standard output?, expected exit code)
COMMON_GROUPS = [
    ("s", True, 13),
    ("f", True, 10),
    ("p", True, 11),
    ("m", True, 12),
    ("i", False, 23),  # both standard handles the console
    ("i", True, 21),  # standard output a file
    ("z", True, 30),
    ("o", True, 31),
    ("c", True, 64 + 0x02),
    ("q", True, 64 + 0x09 + 16),
    ("a", True, 64 + 0x0A + 16),
]
# FreeDOS on qemu's floppy: a write-protected disk gives error 00h; a drive
# without a disk comes back from the BIOS as a general failure (0Ch).
WRITE_PROTECTED_B = [("b", True, 64 + 0x00)]
EMPTY_B = [("b", True, 64 + 0x0C)]


def errorlevel_batch(drive: str) -> bytes:
    """EL.BAT NAME: appends "NAME code" of the last program to EXIT.TXT."""
    lines = ["@echo off"]
    lines += [f"if errorlevel {n} goto e{n}" for n in range(255, -1, -1)]
    for n in range(255, -1, -1):
        lines += [f":e{n}", f"echo %1 {n} >> {drive}\\EXIT.TXT", "goto end"]
    lines.append(":end")
    return batch_file(lines)


def run_batch(groups, drive: str) -> bytes:
    """Runs each group from drive and records its exit code: the expected
    one is told by two IF ERRORLEVEL lines; only another one goes through
    the slow ladder."""
    lines = ["@echo off", drive]
    for i, (letter, redirected, expected) in enumerate(groups):
        out = f" > {drive}\\OUT{i}.TXT" if redirected else ""
        lines.append(f"BACKEND {letter}{out}")
        if expected < 255:
            lines.append(f"if errorlevel {expected + 1} goto other{i}")
        lines += [
            f"if errorlevel {expected} goto right{i}",
            f":other{i}",
            f"call {drive}\\EL.BAT {i}",
            f"goto next{i}",
            f":right{i}",
            f"echo {i} {expected} >> {drive}\\EXIT.TXT",
            f":next{i}",
        ]
    return batch_file(lines)


def run_machine(machine: str, command: list[str], timeout_s: float) -> None:
    """Runs an emulator; one that hangs is ended, and the groups it did not
    finish fail for want of an exit code."""
    status, _ = run_process(command, timeout_s)
    if status is None:
        print(f"      {machine} did not end within {timeout_s:g} s")


def judge(machine: str, groups, files: dict[str, bytes]) -> bool:
    codes = {}
    for line in files.get("EXIT.TXT", b"").decode("latin-1").splitlines():
        parts = line.split()
        if len(parts) == 2:
            codes[int(parts[0])] = int(parts[1])
    passed = True
    for i, (letter, redirected, expected) in enumerate(groups):
        got = codes.get(i)
        where = "> file" if redirected else "console"
        if got == expected:
            print(f"PASS  {machine}  {letter} ({where}): exit {got}")
            continue
        passed = False
        print(f"FAIL  {machine}  {letter} ({where}): exit {got}, expected {expected}")
        for failure in files.get(f"OUT{i}.TXT", b"").decode("latin-1").splitlines():
            print(f"      {failure}")
    return passed


def run_dosbox(exe: Path, work: Path) -> bool | None:
    engine = DosboxEngine(exe)
    if engine.problem():
        print(f"SKIP  dosbox: {engine.problem()}")
        return None
    c, d = work / "c", work / "d"
    c.mkdir()
    d.mkdir()
    (c / "BACKEND.EXE").write_bytes(exe.read_bytes())
    (c / "EL.BAT").write_bytes(errorlevel_batch("C:"))
    (d / "RUN.BAT").write_bytes(run_batch(COMMON_GROUPS, "C:"))
    played = engine.play_drives(Setup(), c, d, work, 60)
    if played.problem:
        print(f"      {played.problem}")
    files = {f.name.upper(): f.read_bytes() for f in c.iterdir()}
    return judge("dosbox", COMMON_GROUPS, files)


def run_freedos_boot(engine, work: Path, groups, drive_b: str) -> dict:
    """Boots FreeDOS from a copy of its floppy holding BACKEND.EXE and the
    batch files, with drive_b (qemu's -drive option) as drive B:, and
    returns the files the groups wrote on the floppy."""
    boot = work / "A.IMG"
    boot.write_bytes(engine.image.read_bytes())
    files = {
        "BACKEND.EXE": engine.dos_exe.read_bytes(),
        "RESET.COM": engine.helper_programs()["RESET.COM"],
        "EL.BAT": errorlevel_batch("A:"),
        "RUN.BAT": run_batch(groups, "A:"),
        "AUTOEXEC.BAT": batch_file(["@echo off", "call A:\\RUN.BAT", "A:\\RESET.COM"]),
    }
    engine_freedos.put_files(boot, files)
    run_machine("freedos", engine_freedos.qemu_command(boot, [drive_b]), 120)
    found = {}
    for name in ["EXIT.TXT"] + [f"OUT{i}.TXT" for i in range(len(groups))]:
        try:
            found[name] = fat_disk.mtools_command(["mtype", "-i", str(boot), f"::/{name}"])
        except fat_disk.DiskError:
            pass
    return found


def run_freedos(exe: Path, image: Path, work: Path) -> bool | None:
    engine = engine_freedos.FreedosEngine(exe, image)
    reason = engine.skip_reason() or engine.problem()
    if reason:
        print(f"SKIP  freedos: {reason}")
        return None
    protected = work / "B.IMG"
    fat_disk.mtools_command(["mformat", "-C", "-i", str(protected), "-f", "720", "::"])
    (work / "wp").mkdir()
    (work / "empty").mkdir()
    groups = COMMON_GROUPS + WRITE_PROTECTED_B
    drive_b = engine_freedos.floppy_drive(protected, 1, readonly=True)
    passed = judge("freedos", groups, run_freedos_boot(engine, work / "wp", groups, drive_b))
    files = run_freedos_boot(engine, work / "empty", EMPTY_B, "if=floppy,index=1")
    return judge("freedos, B: empty", EMPTY_B, files) and passed


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("exe", type=Path)
    parser.add_argument("--freedos-image", type=Path, default=engine_freedos.image_path())
    args = parser.parse_args()
    if not args.exe.is_file():
        print(f"FAIL  {args.exe} is missing: build the DOS programs first")
        return 1
    with tempfile.TemporaryDirectory(prefix="vorni-backend-") as temp:
        work = Path(temp)
        (work / "d").mkdir()
        (work / "f").mkdir()
        results = [
            run_dosbox(args.exe, work / "d"),
            run_freedos(args.exe, args.freedos_image, work / "f"),
        ]
    ran = [r for r in results if r is not None]
    if not ran:
        return 77
    return 0 if all(ran) else 1


if __name__ == "__main__":
    sys.exit(main())
