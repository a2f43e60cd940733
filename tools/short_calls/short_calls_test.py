#!/usr/bin/env python3
"""The 16-bit calls' filter, rule by rule: a line of assembly in a given
state (the mode, inside inline assembly or not, where the CFA is) and what
goes to the assembler, or that the build is refused and why; then the
assembler's bytes for the rewritten forms, through the `as` that g++ runs.
"""

import pathlib
import subprocess
import tempfile
import unittest

from short_calls import Refused, filter_lines

HERE = pathlib.Path(__file__).resolve().parent


def lines_for(line, cfa=None, frame_pointer=False, inline=False, mode=".code16gcc"):
    """`line` at the end of a function whose CFA is `cfa` bytes above %esp
    (or %ebp with `frame_pointer`); no function when `cfa` is None."""
    lines = [mode, "f:"]
    if cfa is not None:
        lines += [".cfi_startproc", f".cfi_def_cfa_offset {cfa}"]
        if frame_pointer:
            lines.append(".cfi_def_cfa_register 5")
    if inline:
        lines.append("#APP")
    return [text + "\n" for text in lines + [line]]


# (line, state, what goes to the assembler)
REWRITES = [
    ("call\tf", {}, "callw\tf"),
    ("call\t*%eax", {}, "callw\t*%ax"),
    ("call\t*%esi", {}, "callw\t*%si"),
    ("call\t*table+4", {}, "callw\t*table+4"),
    ("call\t*12(%esp)", {"cfa": 8}, "callw\t*10(%esp)"),
    ("ret", {"cfa": 4}, "retw"),
    ("ret\t$8", {"cfa": 4}, "retw\t$8"),
    ("1:\tret", {"cfa": 4}, "1:\tretw"),
    # incoming arguments, 2 bytes nearer; locals as they are
    ("movl\t8(%esp), %eax", {"cfa": 8}, "movl\t6(%esp), %eax"),
    ("movzbl\t4(%esp), %eax", {"cfa": 4}, "movzbl\t2(%esp), %eax"),
    ("movl\t%ecx, 1364(%esp)", {"cfa": 1360}, "movl\t%ecx, 1362(%esp)"),
    ("leal\t20(%esp), %eax", {"cfa": 20}, "leal\t18(%esp), %eax"),
    ("pushl\t12(%esp)", {"cfa": 12}, "pushl\t10(%esp)"),
    ("movl\t3(%esp), %eax", {"cfa": 8}, "movl\t3(%esp), %eax"),
    ("movl\t-4(%esp), %eax", {"cfa": 8}, "movl\t-4(%esp), %eax"),
    ("movb\t$13, 15(%esp,%ebx)", {"cfa": 160}, "movb\t$13, 15(%esp,%ebx)"),
    ("movl\t%esp, %edi", {"cfa": 212}, "movl\t%esp, %edi"),
    ("subl\t$192, %esp", {"cfa": 20}, "subl\t$192, %esp"),
    # %ebp: the frame pointer while it holds the CFA, else a register
    ("movl\t8(%ebp), %eax", {"cfa": 8, "frame_pointer": True}, "movl\t6(%ebp), %eax"),
    ("movl\t-12(%ebp), %eax", {"cfa": 8, "frame_pointer": True}, "movl\t-12(%ebp), %eax"),
    ("movl\t8(%ebp), %eax", {"cfa": 8}, "movl\t8(%bp), %eax"),
    ("movl\t%ebp, %esp", {"cfa": 8, "frame_pointer": True}, "movl\t%ebp, %esp"),
    ("popl\t%ebp", {"cfa": 8, "frame_pointer": True}, "popl\t%ebp"),
    # 32-bit addresses with a 16-bit form take it; the others, and LEA's
    # arithmetic (its result is 32 bits wide), stay
    ("movb\t(%ebx), %cl", {"cfa": 8}, "movb\t(%bx), %cl"),
    ("orw\t%ax, 74(%esi)", {"cfa": 8}, "orw\t%ax, 74(%si)"),
    ("cmpb\t%dl, -1(%edi)", {"cfa": 8}, "cmpb\t%dl, -1(%di)"),
    ("movl\ttable(%ebx,%esi), %eax", {"cfa": 8}, "movl\ttable(%bx,%si), %eax"),
    ("movl\ttable+4(%edi,%ebp), %eax", {"cfa": 8}, "movl\ttable+4(%bp,%di), %eax"),
    ("movb\t%es:(%edi), %al", {"cfa": 8}, "movb\t%es:(%di), %al"),
    ("movb\t.LC3(,%esi,1), %al", {"cfa": 8}, "movb\t.LC3(%si), %al"),
    ("movl\ttable(,%esi,4), %eax", {"cfa": 8}, "movl\ttable(,%esi,4), %eax"),
    ("movl\t(%eax), %eax", {"cfa": 8}, "movl\t(%eax), %eax"),
    ("movl\t(%ebx,%ebp), %eax", {"cfa": 8}, "movl\t(%ebx,%ebp), %eax"),
    ("movl\t(%esi,%edi), %eax", {"cfa": 8}, "movl\t(%esi,%edi), %eax"),
    ("movl\t70000(%ebx), %eax", {"cfa": 8}, "movl\t70000(%ebx), %eax"),
    ("leal\t-48(%ebx), %eax", {"cfa": 8}, "leal\t-48(%ebx), %eax"),
    ("call\t*8(%ebx)", {"cfa": 8}, "callw\t*8(%bx)"),
    # hand-written 16-bit code, and inline assembly, as written
    ("call\t1f", {"mode": ".code16"}, "call\t1f"),
    ("movw\t6(%bp), %ax", {"mode": ".code16"}, "movw\t6(%bp), %ax"),
    ("callw\tvorni_int21", {"cfa": 8, "inline": True}, "callw\tvorni_int21"),
    ("movl\t%esp, %eax", {"cfa": 8, "inline": True}, "movl\t%esp, %eax"),
    ("movl\t%eax, 4(%esp)", {"cfa": 16, "inline": True}, "movl\t%eax, 4(%esp)"),
    ("movl\t(%ebx), %eax", {"cfa": 16, "inline": True}, "movl\t(%ebx), %eax"),
]

# (line, state, the refusal's reason)
REFUSALS = [
    ("calll\tf", {}, "a 32-bit near call"),
    ("retl", {"mode": ".code16"}, "a 32-bit near call or return"),
    ("movl\t%eax, %ebx", {"mode": ".code32"}, "outside 16-bit mode"),
    ("movl\t4(%esp), %eax", {"cfa": 8}, "the return address"),
    ("movb\t7(%esp), %al", {"cfa": 8}, "the return address"),
    ("movl\t4(%ebp), %eax", {"cfa": 8, "frame_pointer": True}, "the return address"),
    ("movl\t8(%esp,%ebx), %eax", {"cfa": 8}, "an indexed address into the arguments"),
    ("movl\tx(%esp), %eax", {"cfa": 8}, "cannot read"),
    ("popl\t8(%esp)", {"cfa": 8}, "a pop into the stack"),
    ("movl\t(%esp), %eax", {}, "outside a function"),
    ("movw\t2(%sp), %ax", {"cfa": 8}, "a 16-bit stack address"),
    ("andl\t$-16, %esp", {"cfa": 8}, "cannot account for"),
    ("movl\t%esp, %eax", {"cfa": 4}, "cannot account for"),
    ("movl\t%eax, %esp", {"cfa": 8}, "cannot account for"),
    ("movl\t%ebp, %eax", {"cfa": 8, "frame_pointer": True}, "cannot account for"),
    ("movl\t0(%esp), %eax", {"cfa": 8, "frame_pointer": True}, "beside a frame pointer"),
    ("call\t*%esp", {"cfa": 8}, "cannot account for"),
    ("nop; ret", {"cfa": 4}, "two statements"),
    (".cfi_def_cfa 7, 0", {"cfa": 8}, "a CFA the filter cannot follow"),
    (".cfi_escape 0x10,0x5,0x2,0x75,0", {"cfa": 8}, "a CFA the filter cannot follow"),
    (".cfi_def_cfa_offset 8", {}, "outside a function"),
    ("call\tf", {"cfa": 8, "inline": True}, "unsaid size"),
    ("ret", {"cfa": 8, "inline": True}, "unsaid size"),
    ("movl\t12(%esp), %eax", {"cfa": 16, "inline": True}, "above the locals"),
    ("movl\t(%esp), %eax", {"inline": True}, "outside a function"),
]


class Rules(unittest.TestCase):
    def test_rewrites(self):
        for line, state, expected in REWRITES:
            with self.subTest(line=line, **state):
                self.assertEqual(filter_lines(lines_for(line, **state))[-1], expected + "\n")

    def test_refusals(self):
        for line, state, reason in REFUSALS:
            with self.subTest(line=line, **state):
                with self.assertRaisesRegex(Refused, reason):
                    filter_lines(lines_for(line, **state))

    def test_the_cfa_follows_pushes_and_remembered_states(self):
        lines = [".code16gcc", "f:", ".cfi_startproc", "pushl\t%ebx", ".cfi_def_cfa_offset 8"]
        lines += ["je\t.L2", ".cfi_remember_state", "popl\t%ebx", ".cfi_def_cfa_offset 4"]
        lines += ["ret", ".L2:", ".cfi_restore_state", "movl\t8(%esp), %eax", ".cfi_endproc"]
        out = filter_lines([text + "\n" for text in lines])
        self.assertEqual(out[-1], "movl\t6(%esp), %eax\n")
        self.assertFalse([text for text in out if ".cfi" in text], "the directives are dropped")


class Assembled(unittest.TestCase):
    def assemble(self, source):
        """The `as` of this folder on `source`: its status, messages and code."""
        with tempfile.TemporaryDirectory() as work:
            work = pathlib.Path(work)
            (work / "in.s").write_text(source)
            done = subprocess.run(
                [HERE / "as", "--32", "-o", work / "out.o", work / "in.s"],
                capture_output=True,
                text=True,
            )
            if done.returncode != 0:
                return done.returncode, done.stderr, b""
            code = work / "out.bin"
            subprocess.run(["objcopy", "-O", "binary", "-j", ".text", work / "out.o", code])
            return 0, done.stderr, code.read_bytes()

    def test_the_16_bit_forms(self):
        source = ".code16gcc\n.text\nf:\n.cfi_startproc\ncall\tf\ncall\t*%eax\n"
        source += "movl\t4(%esp), %eax\nmovb\t(%ebx), %cl\nret\t$4\nret\n.cfi_endproc\n"
        status, messages, code = self.assemble(source)
        self.assertEqual(status, 0, messages)
        # E8 rel16, FF D0, 67 66 8B 44 24 02 (2(%esp)), 8A 0F ((%bx)), C2 04 00, C3
        expected = "e8fdff ffd0 67668b442402 8a0f c20400 c3"
        self.assertEqual(code.hex(), expected.replace(" ", ""))

    def test_a_refusal_fails_the_assembly_with_the_line(self):
        status, messages, _ = self.assemble(".code16gcc\n.text\nf:\ncalll\tf\n")
        self.assertNotEqual(status, 0)
        self.assertIn("line 4 (in f): a 32-bit near call or return: calll\tf", messages)

    def test_assembly_on_standard_input_is_refused(self):
        with tempfile.TemporaryDirectory() as work:
            done = subprocess.run(
                [HERE / "as", "--32", "-o", pathlib.Path(work) / "out.o"],
                input=".code16gcc\ncall\tf\n",
                capture_output=True,
                text=True,
            )
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no -pipe", done.stderr)


if __name__ == "__main__":
    unittest.main()
