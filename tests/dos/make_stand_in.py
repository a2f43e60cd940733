#!/usr/bin/env python3
"""Writes a tiny stand-in main program that only ends with a given exit code,
for scenario trees that run both on DOS and on the simulated PC.

Each file carries the tag "VORNI-STAND-IN:EXIT=<code>", by which the
simulated PC runs its host stand-in for it.

  exe    an MZ program: MOV AX,4Cnnh / INT 21h at its entry point.
  image  a memory image (no "MZ"): it reads its exit code from its own byte
         at offset 010Ah, so it ends with the right code only when DOS started
         it at offset 0100h of its process with DS on the process header.

Usage: make_stand_in.py exe|image CODE OUT"""

import struct
import sys
from pathlib import Path

PARAGRAPH = 16
PAGE = 512


def tag(code: int) -> bytes:
    return b"VORNI-STAND-IN:EXIT=%d\r\n" % code


def exe(code: int) -> bytes:
    body = bytes([0xB8, code, 0x4C, 0xCD, 0x21]) + tag(code)
    header_paragraphs = 2
    file_bytes = header_paragraphs * PARAGRAPH + len(body)
    header = struct.pack(
        "<2s13H", b"MZ", file_bytes % PAGE, -(-file_bytes // PAGE), 0, header_paragraphs,
        0x20,  # minimum extra paragraphs: room for the stack
        0xFFFF, 0, 0x0200 + len(body) // PARAGRAPH * PARAGRAPH,  # SS, SP
        0, 0, 0,  # checksum, IP, CS
        0x1C, 0)
    return header.ljust(header_paragraphs * PARAGRAPH, b"\0") + body


def image(code: int) -> bytes:
    # MOV AL,[010Ah] / MOV AH,4Ch / INT 21h / 3 x NOP, then the code byte.
    return bytes([0xA0, 0x0A, 0x01, 0xB4, 0x4C, 0xCD, 0x21, 0x90, 0x90, 0x90, code]) + tag(code)


def main() -> None:
    if len(sys.argv) != 4 or sys.argv[1] not in ("exe", "image"):
        raise SystemExit(__doc__)
    code = int(sys.argv[2])
    Path(sys.argv[3]).write_bytes(exe(code) if sys.argv[1] == "exe" else image(code))


if __name__ == "__main__":
    main()
