#!/usr/bin/env python3
"""Plays the groups of BACKEND.EXE (backend_check.cpp) on DOS machines and
checks each group's exit code: in DOSBox 0.74, and in FreeDOS booted in qemu
from the shared FreeDOS floppy, where drive B: gives real critical errors (a
write-protected disk, then no disk at all).

Usage: run_backend_check.py BACKEND.EXE [--freedos-image IMG]
Exit status 0 when every run passed, 1 on a failure, 77 when neither machine
is available."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
DEFAULT_FREEDOS = REPO.parent / "shared/dos/freedos722.img"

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
]
# FreeDOS on qemu's floppy: a write-protected disk gives error 00h; a drive
# without a disk comes back from the BIOS as a general failure (0Ch).
WRITE_PROTECTED_B = [("b", True, 64 + 0x00)]
EMPTY_B = [("b", True, 64 + 0x0C)]

# Keyboard-controller reset: with -no-reboot it ends qemu.
RESET_COM = bytes.fromhex("e464a80275fab0fee664ebfe")


def errorlevel_batch(drive: str) -> str:
    """EL.BAT NAME: appends "NAME code" of the last program to EXIT.TXT."""
    lines = ["@echo off"]
    lines += [f"if errorlevel {n} goto e{n}" for n in range(255, -1, -1)]
    for n in range(255, -1, -1):
        lines += [f":e{n}", f"echo %1 {n} >> {drive}\\EXIT.TXT", "goto end"]
    lines.append(":end")
    return "\r\n".join(lines) + "\r\n"


def run_batch(groups, drive: str) -> str:
    """Runs each group and records its exit code: the expected one is told by
    two IF ERRORLEVEL lines; only another one goes through the slow ladder."""
    lines = ["@echo off"]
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
    return "\r\n".join(lines) + "\r\n"


def run_machine(machine: str, command: list[str], timeout_s: float, **options) -> None:
    """Runs an emulator; one that hangs is ended, and the groups it did not
    finish fail for want of an exit code."""
    try:
        subprocess.run(
            command,
            timeout=timeout_s,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            **options,
        )
    except subprocess.TimeoutExpired:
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
    if not shutil.which("dosbox"):
        print("SKIP  dosbox: not installed")
        return None
    drive = work / "dosbox"
    drive.mkdir()
    shutil.copy(exe, drive / "BACKEND.EXE")
    (drive / "EL.BAT").write_text(errorlevel_batch("C:"), newline="")
    (drive / "RUN.BAT").write_text(run_batch(COMMON_GROUPS, "C:"), newline="")
    conf = work / "dosbox.conf"
    conf.write_text(
        "[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
        f"[autoexec]\nmount c {drive}\nc:\ncall RUN.BAT\nexit\n"
    )
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    run_machine("dosbox", ["dosbox", "-conf", str(conf)], 60, env=env, cwd=work)
    files = {f.name.upper(): f.read_bytes() for f in drive.iterdir()}
    return judge("dosbox", COMMON_GROUPS, files)


def mtools(*args: str) -> subprocess.CompletedProcess:
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    return subprocess.run(list(args), env=env, check=True, capture_output=True)


def run_freedos_boot(exe: Path, image: Path, work: Path, groups, drive_b: list[str]) -> dict:
    boot = work / "A.IMG"
    shutil.copy(image, boot)
    boot.chmod(0o644)
    for name, data in [
        ("BACKEND.EXE", exe.read_bytes()),
        ("RESET.COM", RESET_COM),
        ("EL.BAT", errorlevel_batch("A:").encode()),
        ("RUN.BAT", run_batch(groups, "A:").encode()),
        ("AUTOEXEC.BAT", b"@echo off\r\ncall A:\\RUN.BAT\r\nA:\\RESET.COM\r\n"),
    ]:
        (work / name).write_bytes(data)
        mtools("mcopy", "-o", "-i", str(boot), str(work / name), "::/")
    run_machine(
        "freedos",
        [
            "qemu-system-i386",
            "-m",
            "16",
            "-drive",
            f"file={boot},if=floppy,index=0,format=raw",
            *drive_b,
            "-boot",
            "a",
            "-display",
            "none",
            "-no-reboot",
            "-serial",
            "none",
            "-parallel",
            "none",
            "-monitor",
            "none",
        ],
        120,
    )
    files = {}
    for i in range(len(groups)):
        for name in ("EXIT.TXT", f"OUT{i}.TXT"):
            try:
                files[name] = mtools("mtype", "-i", str(boot), f"::/{name}").stdout
            except subprocess.CalledProcessError:
                pass
    return files


def run_freedos(exe: Path, image: Path, work: Path) -> bool | None:
    if not shutil.which("qemu-system-i386") or not shutil.which("mcopy"):
        print("SKIP  freedos: qemu-system-i386 or mtools not installed")
        return None
    if not image.is_file():
        print(f"SKIP  freedos: no image at {image}")
        return None
    protected = work / "B.IMG"
    mtools("mformat", "-C", "-i", str(protected), "-f", "720", "::")
    (work / "wp").mkdir()
    (work / "empty").mkdir()
    groups = COMMON_GROUPS + WRITE_PROTECTED_B
    files = run_freedos_boot(
        exe,
        image,
        work / "wp",
        groups,
        ["-drive", f"file={protected},if=floppy,index=1,format=raw,readonly=on"],
    )
    passed = judge("freedos", groups, files)
    files = run_freedos_boot(exe, image, work / "empty", EMPTY_B, ["-drive", "if=floppy,index=1"])
    return judge("freedos, B: empty", EMPTY_B, files) and passed


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("exe", type=Path)
    parser.add_argument("--freedos-image", type=Path, default=DEFAULT_FREEDOS)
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
