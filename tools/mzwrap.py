#!/usr/bin/env python3
"""Wraps a DOS program linked by platform/dos/link.ld (an ELF file with its
symbols) into an MZ executable without relocations.

The image is the loadable bytes from offset 0100h of the one segment. DOS
loads it at the load segment, PSP + 10h; the header's CS:IP = FFF0h:0100h and
SS:SP = FFF0h:<stack top> are relative to that segment, so CS = SS = the PSP.
The minimum extra memory covers .bss, the stack and the string space; the
maximum asks for all DOS has, which the program shrinks itself.

Usage: mzwrap.py PROGRAM.elf OUT.EXE"""

import struct
import sys
from pathlib import Path

SEGMENT_BASE = 0x100
HEADER_BYTES = 32  # two paragraphs; the 28 bytes of fields, then padding
PARAGRAPH = 16
PAGE = 512


def elf_sections(elf: bytes):
    """(name, type, address, offset, size) of every section."""
    if elf[:4] != b"\x7fELF" or elf[4] != 1:
        raise SystemExit("mzwrap: not a 32-bit ELF file")
    (shoff,) = struct.unpack_from("<I", elf, 0x20)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", elf, 0x2E)
    headers = [struct.unpack_from("<IIIIIIIIII", elf, shoff + i * shentsize) for i in range(shnum)]
    names_offset = headers[shstrndx][4]

    def name_at(offset):
        return elf[names_offset + offset : elf.index(b"\0", names_offset + offset)].decode()

    return [(name_at(h[0]), h[1], h[3], h[4], h[5], h) for h in headers]


def elf_symbols(elf: bytes, sections) -> dict[str, int]:
    symtab = next(s for s in sections if s[1] == 2)  # SHT_SYMTAB
    strtab = sections[symtab[5][6]]  # sh_link
    symbols = {}
    for offset in range(symtab[3], symtab[3] + symtab[4], 16):
        name_offset, value = struct.unpack_from("<II", elf, offset)
        if name_offset:
            start = strtab[3] + name_offset
            symbols[elf[start : elf.index(b"\0", start)].decode()] = value
    return symbols


def flat_image(elf: bytes, sections, image_end: int) -> bytes:
    """The bytes of 0100h up to image_end, from the sections that hold them."""
    image = bytearray(image_end - SEGMENT_BASE)
    for name, kind, address, offset, size, header in sections:
        alloc = header[2] & 0x2  # SHF_ALLOC
        if not alloc or kind == 8 or size == 0:  # SHT_NOBITS
            continue
        if address < SEGMENT_BASE or address + size > image_end:
            raise SystemExit(f"mzwrap: section {name} lies outside the image")
        image[address - SEGMENT_BASE : address - SEGMENT_BASE + size] = elf[offset : offset + size]
    return bytes(image)


def mz_header(image_bytes: int, memory_end: int, stack_top: int) -> bytes:
    file_bytes = HEADER_BYTES + image_bytes
    image_paragraphs = -(-image_bytes // PARAGRAPH)
    needed_paragraphs = -(-(memory_end - SEGMENT_BASE) // PARAGRAPH)
    fields = struct.pack(
        "<2s13H",
        b"MZ",
        file_bytes % PAGE,  # bytes in the last page
        -(-file_bytes // PAGE),  # pages
        0,  # relocations
        HEADER_BYTES // PARAGRAPH,
        max(0, needed_paragraphs - image_paragraphs),  # minimum extra paragraphs
        0xFFFF,  # maximum extra paragraphs
        0xFFF0,  # SS
        stack_top,  # SP
        0,  # checksum
        SEGMENT_BASE,  # IP
        0xFFF0,  # CS
        0x1C,  # relocation table offset
        0,  # overlay number
    )
    return fields.ljust(HEADER_BYTES, b"\0")


def main() -> None:
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    elf = Path(sys.argv[1]).read_bytes()
    sections = elf_sections(elf)
    symbols = elf_symbols(elf, sections)
    image_end = symbols["vorni_image_end"]
    memory_end = symbols["vorni_clear_end"]
    stack_top = symbols["vorni_stack_top"]
    stack_bytes = stack_top - symbols["vorni_clear_start"]
    image = flat_image(elf, sections, image_end)
    Path(sys.argv[2]).write_bytes(mz_header(len(image), memory_end, stack_top) + image)
    string_space = memory_end - symbols["vorni_string_space_start"]
    print(
        f"{Path(sys.argv[2]).name}: {HEADER_BYTES + len(image)} bytes; image {len(image)}, "
        f"then .bss and stack {stack_bytes}, string space {string_space}; "
        f"segment used up to {memory_end:#06x}"
    )


if __name__ == "__main__":
    main()
