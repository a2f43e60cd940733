#!/usr/bin/env python3
"""Writes a tiny stand-in main program that only ends with a given exit code,
for scenario trees that run both on DOS and on the simulated PC.

Each file carries the tag "VORNI-STAND-IN:EXIT=<code>" (or BLOCKS=<code>),
by which the simulated PC runs its host stand-in for it.

  exe    an MZ program: MOV AX,4Cnnh / INT 21h at its entry point. With
         --load N it has a load module of N paragraphs in whole 512-byte
         pages (N + 2 a multiple of 32, the header being 2 paragraphs), with
         --min-extra M it asks for M paragraphs more (default 20h).
  image  a memory image (no "MZ"): it reads its exit code from its own byte
         at offset 010Ah, so it ends with the right code only when DOS started
         it at offset 0100h of its process with DS on the process header.
  blocks a memory image that writes to standard output, as one line, AX as
         it found it on entry and its two default control blocks (PSP:5Ch
         and 6Ch, 16 bytes each) in hex: "ax=0000 fcb1=... fcb2=...".

Usage: make_stand_in.py exe|image|blocks CODE OUT [--load N] [--min-extra M]"""

import argparse
import struct
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
from com_program import assemble_com  # noqa: E402

PARAGRAPH = 16
PAGE = 512
HEADER_PARAGRAPHS = 2

# The "blocks" program, assembled at offset 100h with CS = DS = ES = the PSP.
BLOCKS_SOURCE = r"""
    .code16
    .globl _start
_start:
    movw %ax, entry_ax
    cld
    movw $line, %di
    movw $ax_label, %si
    call copy_text
    movb entry_ax + 1, %al
    call hex_byte
    movb entry_ax, %al
    call hex_byte
    movw $fcb1_label, %si
    call copy_text
    movw $0x5C, %si
    call hex_block
    movw $fcb2_label, %si
    call copy_text
    movw $0x6C, %si
    call hex_block
    movw $0x0A0D, %ax
    stosw
    movw %di, %cx
    subw $line, %cx
    movw $line, %dx
    movw $1, %bx
    movb $0x40, %ah
    int $0x21
    movw $(0x4C00 + CODE), %ax
    int $0x21
hex_block:
    movw $16, %cx
1:  lodsb
    call hex_byte
    loop 1b
    ret
hex_byte:
    pushw %ax
    shrb $4, %al
    call hex_digit
    popw %ax
    andb $0x0F, %al
hex_digit:
    cmpb $10, %al
    jb 1f
    addb $7, %al
1:  addb $'0', %al
    stosb
    ret
copy_text:
    lodsb
    testb %al, %al
    jz 1f
    stosb
    jmp copy_text
1:  ret
ax_label:   .asciz "ax="
fcb1_label: .asciz " fcb1="
fcb2_label: .asciz " fcb2="
entry_ax:   .word 0
    .ascii "VORNI-STAND-IN:BLOCKS=\r\n"
line:
"""


def tag(code: int) -> bytes:
    return b"VORNI-STAND-IN:EXIT=%d\r\n" % code


def exe(code: int, load: int | None, min_extra: int) -> bytes:
    return exe_file(bytes([0xB8, code, 0x4C, 0xCD, 0x21]) + tag(code), load, min_extra)


def exe_file(body: bytes, load: int | None, min_extra: int) -> bytes:
    """An MZ file of `body`, entered at its first byte, padded to `load`
    paragraphs when given; its stack at the top of the memory it asks for."""
    if load is not None:
        if (load + HEADER_PARAGRAPHS) % (PAGE // PARAGRAPH) or load * PARAGRAPH < len(body):
            raise SystemExit("--load N: N + 2 must be a multiple of 32 and hold the code")
        body = body.ljust(load * PARAGRAPH, b"\0")
    file_bytes = HEADER_PARAGRAPHS * PARAGRAPH + len(body)
    # The stack at the top of the memory the program asks for.
    top = len(body) // PARAGRAPH * PARAGRAPH + min_extra * PARAGRAPH
    stack_segment = max(0, -(-(top - 0x10000) // PARAGRAPH))
    header = struct.pack(
        "<2s13H",
        b"MZ",
        file_bytes % PAGE,
        -(-file_bytes // PAGE),
        0,
        HEADER_PARAGRAPHS,
        min_extra,
        0xFFFF,
        stack_segment,
        (top - stack_segment * PARAGRAPH) & 0xFFFF,  # SS, SP
        0,
        0,
        0,  # checksum, IP, CS
        0x1C,
        0,
    )
    return header.ljust(HEADER_PARAGRAPHS * PARAGRAPH, b"\0") + body


def image(code: int) -> bytes:
    # MOV AL,[010Ah] / MOV AH,4Ch / INT 21h / 3 x NOP, then the code byte.
    return bytes([0xA0, 0x0A, 0x01, 0xB4, 0x4C, 0xCD, 0x21, 0x90, 0x90, 0x90, code]) + tag(code)


def blocks(code: int) -> bytes:
    source = BLOCKS_SOURCE.replace("BLOCKS=", f"BLOCKS={code}").replace("CODE", str(code))
    with tempfile.TemporaryDirectory() as scratch:
        work = Path(scratch)
        (work / "blocks.s").write_text(source)
        return assemble_com(work / "blocks.s", work)


def main() -> None:
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("kind", choices=["exe", "image", "blocks"])
    parser.add_argument("code", type=int)
    parser.add_argument("out", type=Path)
    parser.add_argument("--load", type=lambda v: int(v, 0))
    parser.add_argument("--min-extra", type=lambda v: int(v, 0), default=0x20)
    args = parser.parse_args()
    makers = {
        "exe": lambda: exe(args.code, args.load, args.min_extra),
        "image": lambda: image(args.code),
        "blocks": lambda: blocks(args.code),
    }
    args.out.write_bytes(makers[args.kind]())


if __name__ == "__main__":
    main()
