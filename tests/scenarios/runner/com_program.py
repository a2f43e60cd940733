"""Small .COM programs of the engines' own, assembled from 16-bit assembly
with the machine's binutils when an engine first needs them."""
import subprocess
import tempfile
from pathlib import Path

LEAVE_SOURCE = Path(__file__).resolve().parents[2] / "engines" / "shared" / "leave.s"
LEAVE_NAME = "LEAVE.COM"


def assemble_com(source: Path, scratch: Path, symbols: dict | None = None) -> bytes:
    """A .COM program from 16-bit assembly, loaded at offset 100h; symbols
    are defined for the assembler (--defsym NAME=VALUE)."""
    obj, com = scratch / (source.stem + ".o"), scratch / (source.stem + ".com")
    defines = [f"--defsym={name}={value}" for name, value in (symbols or {}).items()]
    subprocess.run(
        ["as", "--32", "-I", str(source.parent), *defines, "-o", str(obj), str(source)],
        check=True,
        capture_output=True,
    )
    subprocess.run(
        [
            "ld",
            "-m",
            "elf_i386",
            "-Ttext=0x100",
            "--oformat",
            "binary",
            "-e",
            "_start",
            "-o",
            str(com),
            str(obj),
        ],
        check=True,
        capture_output=True,
    )
    return com.read_bytes()


def leave_program(paragraphs: int) -> bytes:
    """LEAVE.COM (tests/engines/shared/leave.s), built to leave the next
    program started a block of `paragraphs` paragraphs."""
    with tempfile.TemporaryDirectory(prefix="vorni-leave-") as scratch:
        return assemble_com(LEAVE_SOURCE, Path(scratch), {"PARAGRAPHS": paragraphs})
