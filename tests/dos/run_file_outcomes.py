#!/usr/bin/env python3
"""Runs FILEOUTC.EXE (file_outcomes.cpp) on FreeDOS, booted in qemu from the
shared FreeDOS floppy with the tree of file_outcomes.h on it, and compares
what it writes with file_outcomes.txt, the answers the simulated PC must also
give (its unit test compares with the same file).

Usage: run_file_outcomes.py FILEOUTC.EXE [--freedos-image IMG] [--record]
--record writes FreeDOS's answers into file_outcomes.txt instead.
Exit status 0 when the answers match, 1 when not, 77 when FreeDOS cannot run."""

import argparse
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
EXPECTED = HERE / "file_outcomes.txt"
DEFAULT_FREEDOS = HERE.parents[2] / "shared/dos/freedos722.img"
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
# Keyboard-controller reset: with -no-reboot it ends qemu.
RESET_COM = bytes.fromhex("e464a80275fab0fee664ebfe")


def mtools(*args: str) -> bytes:
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    return subprocess.run(list(args), env=env, check=True, capture_output=True).stdout


def put(image: Path, work: Path, dos_path: str, data: bytes) -> None:
    source = work / "file"
    source.write_bytes(data)
    mtools("mcopy", "-o", "-i", str(image), str(source), "::" + dos_path)


def run_freedos(exe: Path, image: Path, work: Path) -> bytes:
    boot = work / "A.IMG"
    shutil.copy(image, boot)
    boot.chmod(0o644)
    second = work / "B.IMG"
    mtools("mformat", "-C", "-i", str(second), "-f", "720", "::")
    mtools("mmd", "-i", str(boot), "::/P", "::/P/TMP", "::/P/DOWN")
    put(boot, work, "/P/PATH.DAT", b"A:\\P\\")
    put(boot, work, "/P/RO.DAT", b"kept")
    put(boot, work, "/P/HID.DAT", b"")
    for name in DOWN_FILES:
        put(boot, work, "/P/DOWN/" + name, b"data")
    mtools("mattrib", "-i", str(boot), "+r", "::/P/RO.DAT")
    mtools("mattrib", "-i", str(boot), "+h", "::/P/HID.DAT")
    put(boot, work, "/FILEOUTC.EXE", exe.read_bytes())
    put(boot, work, "/RESET.COM", RESET_COM)
    put(
        boot, work, "/AUTOEXEC.BAT", b"@echo off\r\nA:\\FILEOUTC > A:\\OUT.TXT\r\nA:\\RESET.COM\r\n"
    )
    try:
        subprocess.run(
            [
                "qemu-system-i386",
                "-m",
                "16",
                "-drive",
                f"file={boot},if=floppy,index=0,format=raw",
                "-drive",
                f"file={second},if=floppy,index=1,format=raw",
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
            timeout=120,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
    except subprocess.TimeoutExpired:
        print("FreeDOS did not end within 120 s")
    try:
        return mtools("mtype", "-i", str(boot), "::/OUT.TXT")
    except subprocess.CalledProcessError:
        return b""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("exe", type=Path)
    parser.add_argument("--freedos-image", type=Path, default=DEFAULT_FREEDOS)
    parser.add_argument("--record", action="store_true")
    args = parser.parse_args()
    if not args.exe.is_file():
        print(f"FAIL  {args.exe} is missing: build the DOS programs first")
        return 1
    if not shutil.which("qemu-system-i386") or not shutil.which("mcopy"):
        print("SKIP  qemu-system-i386 or mtools not installed")
        return 77
    if not args.freedos_image.is_file():
        print(f"SKIP  no FreeDOS image at {args.freedos_image}")
        return 77
    with tempfile.TemporaryDirectory(prefix="vorni-outcomes-") as temp:
        answers = run_freedos(args.exe, args.freedos_image, Path(temp))
    if args.record:
        EXPECTED.write_bytes(answers)
        print(f"recorded {len(answers.splitlines())} lines into {EXPECTED}")
        return 0
    expected = EXPECTED.read_bytes()
    if answers == expected:
        print(f"PASS  FreeDOS answers as {EXPECTED.name} says")
        return 0
    print(f"FAIL  FreeDOS answers differently from {EXPECTED.name}:")
    sys.stdout.writelines(
        difflib.unified_diff(
            expected.decode("latin-1").splitlines(True),
            answers.decode("latin-1").splitlines(True),
            "expected",
            "FreeDOS",
        )
    )
    return 1


if __name__ == "__main__":
    sys.exit(main())
