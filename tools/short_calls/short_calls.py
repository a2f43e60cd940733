#!/usr/bin/env python3
"""The compiler's 16-bit code with 16-bit near calls and returns.

g++ -m16 writes 32-bit code under `.code16gcc`, where the assembler makes
every unsuffixed `call` a 32-bit one (66h E8h rel32, 6 bytes, a 4-byte
return address) and `ret` a 32-bit return. All of a DOS program lies in
one 64 KB segment, so the 16-bit forms (3 bytes, a 2-byte return address)
do the same. This filter stands between g++ and the assembler (the driver's
-B finds `as` in this folder) and rewrites the compiler's calls and returns
to the 16-bit forms. The compiler addresses its incoming stack arguments
for a 4-byte return address: with the unwind tables' CFA (-fasynchronous-
unwind-tables puts a directive at every change of it) at K bytes above the
register an operand is based on, an offset N >= K is an argument and moves
down by 2. Memory operands through BX, BP, SI and DI take the 16-bit
address form, a byte shorter. What the filter cannot account for fails the
build with the line.

usage: short_calls.py IN.s OUT.s
"""

import re
import sys


class Refused(Exception):
    pass


RETURN_ADDRESS_BYTES = 4  # what the compiler assumes
SHORTER_BY = 2  # a 16-bit near call pushes 2 bytes

LABELS = re.compile(r"^(\s*(?:[\w.$]+:\s*)*)(.*)$")
MEMORY = re.compile(r"(-?[\w.$+-]*)\(([^)]*)\)")
INTEGER = re.compile(r"-?(0x[0-9a-fA-F]+|\d+)$")
# A displacement a 16-bit address holds: a symbol's (below 64 KB), or none.
SYMBOL = re.compile(r"([A-Za-z_.$][\w.$]*([+-]\d+)?)?$")
WORD_REGISTER = {"%eax": "%ax", "%ebx": "%bx", "%ecx": "%cx", "%edx": "%dx"}
WORD_REGISTER.update({"%esi": "%si", "%edi": "%di", "%ebp": "%bp"})
# The registers the CFA can be kept in: the stack pointer, the frame pointer.
CFA_REGISTERS = {"4": "%esp", "%esp": "%esp", "5": "%ebp", "%ebp": "%ebp"}
# Bookkeeping of the unwind tables that says nothing about where the CFA is.
HARMLESS_CFI = {".cfi_offset", ".cfi_restore", ".cfi_rel_offset", ".cfi_sections"}


class Filter:
    def __init__(self):
        self.mode = "32"  # the assembler's start, until .code16gcc
        self.inline = False  # between #APP and #NO_APP: written by hand
        self.cfa = None  # (register, offset) inside a function
        self.remembered = []
        self.function = None  # the last global label, for a refusal

    def line(self, text):
        """The line as it goes to the assembler, or None to drop it."""
        stripped = text.strip()
        if stripped in ("#APP", "#NO_APP"):
            self.inline = stripped == "#APP"
            return text
        if stripped.startswith(".cfi_"):
            self.cfi(stripped)
            return None  # the tables would no longer match: no .eh_frame anyway
        labels, statement = LABELS.match(text.rstrip("\n")).groups()
        for label in re.findall(r"([\w.$]+):", labels):
            if not label.startswith(".L") and not label.isdigit():
                self.function = label
        if not statement or statement.startswith(("#", "/")):
            return text
        if statement.startswith("."):
            if statement.split()[0] in (".code16gcc", ".code16", ".code32", ".code64"):
                self.mode = statement.split()[0][len(".code") :]
            return text
        return labels + self.instruction(statement) + "\n"

    def cfi(self, directive):
        name, _, argument = directive.partition(" ")
        arguments = [a.strip() for a in argument.split(",")]
        if self.cfa is None and name not in (".cfi_startproc", ".cfi_sections"):
            raise Refused("an unwind directive outside a function")
        if name == ".cfi_startproc":
            self.cfa, self.remembered = ("%esp", RETURN_ADDRESS_BYTES), []
        elif name == ".cfi_endproc":
            self.cfa = None
        elif name == ".cfi_def_cfa_offset":
            self.cfa = (self.cfa[0], int(arguments[0], 0))
        elif name == ".cfi_adjust_cfa_offset":
            self.cfa = (self.cfa[0], self.cfa[1] + int(arguments[0], 0))
        elif name == ".cfi_def_cfa" and arguments[0] in CFA_REGISTERS:
            self.cfa = (CFA_REGISTERS[arguments[0]], int(arguments[1], 0))
        elif name == ".cfi_def_cfa_register" and arguments[0] in CFA_REGISTERS:
            self.cfa = (CFA_REGISTERS[arguments[0]], self.cfa[1])
        elif name == ".cfi_remember_state":
            self.remembered.append(self.cfa)
        elif name == ".cfi_restore_state":
            self.cfa = self.remembered.pop()
        elif name not in HARMLESS_CFI:
            raise Refused("a CFA the filter cannot follow (a realigned stack?)")

    def instruction(self, statement):
        if ";" in statement:
            raise Refused("two statements on a line")
        mnemonic, operands = re.match(r"(\S+)\s*(.*)", statement).groups()
        if mnemonic in ("calll", "retl"):
            # Every near call and return of the program is 16-bit: a 32-bit
            # one would meet a partner that pushes or pops 2 bytes.
            raise Refused("a 32-bit near call or return")
        if self.mode != "16gcc":
            if self.mode != "16":
                raise Refused("code outside 16-bit mode")
            return statement  # hand-written 16-bit code: as it is
        if self.inline:
            return self.inline_instruction(mnemonic, operands, statement)
        self.registers_used(mnemonic, operands)
        operands = self.frame_operands(mnemonic, operands)
        if mnemonic == "call":
            return "callw\t" + word_target(operands)
        if mnemonic == "ret":
            return "retw" + ("\t" + operands if operands else "")
        return mnemonic + ("\t" + operands if operands else "")

    def inline_instruction(self, mnemonic, operands, statement):
        # Inline assembly is the hand-written code's own: it says the sizes
        # of its calls and returns, and it may push. Only what could reach
        # the return address or an argument is refused: the compiler's
        # operands in it cannot be told from the rest.
        if mnemonic in ("call", "ret"):
            raise Refused("a call or return of unsaid size in inline assembly")
        for displacement, registers in MEMORY.findall(operands):
            if self.in_frame(registers):
                offset = self.offset(displacement)
                if offset >= self.cfa[1] - RETURN_ADDRESS_BYTES:
                    raise Refused("inline assembly addressing the frame above the locals")
        return statement

    def frame_operands(self, mnemonic, operands):
        """The operands with the arguments' offsets moved down."""
        out, last = [], 0
        for match in MEMORY.finditer(operands):
            displacement, registers = match.groups()
            if not self.in_frame(registers):
                short = None if mnemonic.startswith("lea") else word_address(registers)
                if short and word_displacement(displacement):
                    out.append(operands[last : match.start()])
                    out.append(f"{displacement}({short})")
                    last = match.end()
                continue
            if mnemonic.startswith("pop") and registers.startswith("%esp"):
                raise Refused("a pop into the stack (addressed after the pop)")
            offset = self.offset(displacement)
            cfa = self.cfa[1]
            if cfa - RETURN_ADDRESS_BYTES <= offset < cfa:
                raise Refused("the return address addressed")
            if offset >= cfa:
                if "," in registers:
                    # An index from an argument's start: where it lands is not known.
                    raise Refused("an indexed address into the arguments")
                out.append(operands[last : match.start()])
                out.append(f"{offset - SHORTER_BY}({registers})")
                last = match.end()
        return "".join(out) + operands[last:]

    def in_frame(self, registers):
        """Whether a memory operand's base is the register the CFA is kept in."""
        base = registers.split(",")[0].strip()
        if base in ("%sp", "%bp"):
            raise Refused("a 16-bit stack address")
        if base not in ("%esp", "%ebp"):
            return False
        if self.cfa is None:
            raise Refused("the stack addressed outside a function")
        if base == "%esp" and self.cfa[0] == "%ebp":
            raise Refused("the stack addressed beside a frame pointer")
        return base == self.cfa[0]

    def offset(self, displacement):
        if not INTEGER.match(displacement or "0"):
            raise Refused("a frame address the filter cannot read")
        return int(displacement or "0", 0)

    def registers_used(self, mnemonic, operands):
        # %esp itself, and %ebp while it holds the CFA: moved by a constant or
        # reset from the frame pointer (the unwind tables follow either), or
        # %esp copied as the address of the local at its offset 0.
        plain = MEMORY.sub("", operands)
        frame_pointer = self.cfa is not None and self.cfa[0] == "%ebp"
        if not re.search(r"%e?sp\b", plain) and not (frame_pointer and "%ebp" in plain):
            return
        statement = f"{mnemonic} {operands}"
        if re.fullmatch(r"(add|sub)l \$\d+, %esp", statement):
            return
        if frame_pointer and statement in ("movl %ebp, %esp", "popl %ebp"):
            return
        if re.fullmatch(r"movl %esp, %e(ax|bx|cx|dx|si|di|bp)", statement):
            if self.cfa is not None and self.cfa[0] == "%esp":
                if self.cfa[1] > RETURN_ADDRESS_BYTES:
                    return
        raise Refused("a use of the stack or frame pointer the filter cannot account for")


def word_address(registers):
    """A 32-bit address's 16-bit form, where there is one: a base or index of
    BX, BP, SI, DI, or BX or BP plus SI or DI, unscaled. A valid address is
    below 64 KB and 16-bit sums wrap as the 32-bit ones do there, so it is
    the same address; BP's SS is DS where compiled code runs (CS = DS = SS)."""
    parts = [part.strip() for part in registers.split(",")]
    if len(parts) == 3 and parts[2] != "1" or len(parts) > 3:
        return None
    used = [WORD_REGISTER.get(part) for part in parts[:2] if part]
    if not used or None in used:
        return None
    if len(used) == 1:
        return used[0] if used[0] in ("%bx", "%bp", "%si", "%di") else None
    bases = [r for r in used if r in ("%bx", "%bp")]
    indexes = [r for r in used if r in ("%si", "%di")]
    return f"{bases[0]},{indexes[0]}" if len(bases) == 1 and len(indexes) == 1 else None


def word_displacement(displacement):
    """Whether a 16-bit address holds the displacement: a symbol's or a
    constant of 16 bits."""
    if INTEGER.match(displacement):
        return -0x8000 <= int(displacement, 0) <= 0xFFFF
    return SYMBOL.match(displacement) is not None


def word_target(operands):
    """A call's target as a 16-bit call takes it: a register's low word, a
    pointer in memory by its low word (the same address, little-endian)."""
    if operands.startswith("*%"):
        if operands[1:] not in WORD_REGISTER:
            raise Refused("an indirect call through an unknown register")
        return "*" + WORD_REGISTER[operands[1:]]
    return operands


def filter_lines(lines):
    """The assembly lines rewritten; Refused names the line (1-based)."""
    rules, out = Filter(), []
    for number, text in enumerate(lines, 1):
        try:
            kept = rules.line(text)
        except Refused as refusal:
            where = f"line {number} (in {rules.function})"
            raise Refused(f"{where}: {refusal}: {text.strip()}") from None
        if kept is not None:
            out.append(kept)
    return out


def main(argv):
    source, target = argv[1:]
    with open(source) as f:
        lines = f.readlines()
    try:
        out = filter_lines(lines)
    except Refused as refusal:
        print(f"{source}: 16-bit calls refused, {refusal}", file=sys.stderr)
        return 1
    with open(target, "w") as f:
        f.writelines(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
