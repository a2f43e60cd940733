"""Raw hard disk images for a PC emulator: an MBR with one FAT16 partition
from sector 63, filled from a host directory and read back into one, with
Debian's mtools."""

import os
import re
import shutil
import struct
import subprocess
from pathlib import Path

HEADS = 16
SECTORS_PER_TRACK = 63
SECTOR_BYTES = 512
FIRST_SECTOR = 63  # the partition starts on the second head of cylinder 0
FAT16_TYPE = 0x06
PARTITION_ENTRY = 0x1BE

# mtools: no check of the geometry against the boot sector, and short names
# only (a lower-case host name becomes its upper-case 8.3 name, not a VFAT
# long name that DOS would not show).
MTOOLS_ENVIRONMENT = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")


class DiskError(Exception):
    """mtools refused to build or read a disk image."""


def _chs(sector: int) -> bytes:
    """The three CHS bytes of a partition entry for an absolute sector."""
    cylinder = sector // (HEADS * SECTORS_PER_TRACK)
    head = sector // SECTORS_PER_TRACK % HEADS
    in_track = sector % SECTORS_PER_TRACK + 1
    return bytes([head, in_track | (cylinder >> 2 & 0xC0), cylinder & 0xFF])


def _partition(image: Path) -> str:
    return f"{image}@@{FIRST_SECTOR * SECTOR_BYTES}"


def mtools_command(command: list[str]) -> bytes:
    """Runs one mtools command on an image and returns its output; DiskError
    with its output when it fails."""
    done = subprocess.run(command, capture_output=True, env=MTOOLS_ENVIRONMENT)
    if done.returncode != 0:
        raise DiskError(
            f"{' '.join(command)}: {(done.stdout + done.stderr).decode(errors='replace').strip()}"
        )
    return done.stdout


def make_disk(image: Path, tree: Path, cylinders: int) -> None:
    """A disk of the given size whose one partition holds what tree holds."""
    sectors = cylinders * HEADS * SECTORS_PER_TRACK
    entry = (
        bytes([0x00])
        + _chs(FIRST_SECTOR)
        + bytes([FAT16_TYPE])
        + _chs(sectors - 1)
        + struct.pack("<II", FIRST_SECTOR, sectors - FIRST_SECTOR)
    )
    with open(image, "wb") as disk:
        disk.truncate(sectors * SECTOR_BYTES)
        disk.seek(PARTITION_ENTRY)
        disk.write(entry)
        disk.seek(SECTOR_BYTES - 2)
        disk.write(b"\x55\xaa")
    mtools_command(
        [
            "mformat",
            "-i",
            _partition(image),
            "-t",
            str(cylinders),
            "-h",
            str(HEADS),
            "-s",
            str(SECTORS_PER_TRACK),
            "-H",
            str(FIRST_SECTOR),
            "::",
        ]
    )
    entries = sorted(str(path) for path in tree.iterdir())
    if entries:
        mtools_command(["mcopy", "-s", "-p", "-m", "-i", _partition(image), *entries, "::"])


def read_disk(image: Path, tree: Path) -> None:
    """Replaces tree by what the disk's partition holds."""
    shutil.rmtree(tree, ignore_errors=True)
    tree.mkdir(parents=True)
    listing = subprocess.run(
        ["mdir", "-b", "-i", _partition(image), "::"], capture_output=True, env=MTOOLS_ENVIRONMENT
    )
    if not listing.stdout.strip():
        return  # an empty disk: mcopy of "::*" would fail
    mtools_command(["mcopy", "-s", "-n", "-p", "-m", "-i", _partition(image), "::*", str(tree)])


def set_read_only(image: Path, dos_path: str) -> None:
    """Gives a file of the partition (C:\\A\\B.DAT) the read-only attribute."""
    inner = "/".join(dos_path.split("\\")[1:])
    mtools_command(["mattrib", "-i", _partition(image), "+r", f"::/{inner}"])


FILLER_NAME = "FILLER.$$$"


def free_bytes(image: Path) -> int:
    listing = subprocess.run(
        ["mdir", "-i", _partition(image), "::"], capture_output=True, env=MTOOLS_ENVIRONMENT
    )
    found = re.search(rb"([\d ]+) bytes free", listing.stdout)
    if not found:
        raise DiskError(f"mdir gives no free space for {image}")
    return int(found[1].replace(b" ", b""))


def fill_disk(image: Path, scratch: Path, leave_bytes: int) -> None:
    """Fills the partition with one file, FILLER.$$$ in its root, up to
    leave_bytes free (rounded down to whole clusters)."""
    filler = scratch / FILLER_NAME
    with open(filler, "wb") as out:
        out.truncate(max(0, free_bytes(image) - leave_bytes))
    mtools_command(["mcopy", "-i", _partition(image), str(filler), f"::/{FILLER_NAME}"])
    filler.unlink()


def make_floppy_disk(image: Path, tree: Path) -> None:
    """A 1.44 MB floppy image holding what tree holds."""
    mtools_command(["mformat", "-C", "-i", str(image), "-f", "1440", "::"])
    entries = sorted(str(path) for path in tree.iterdir())
    if entries:
        mtools_command(["mcopy", "-s", "-p", "-m", "-i", str(image), *entries, "::"])
