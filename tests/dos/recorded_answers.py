"""A DOS machine's answers against the file that recorded them, for the DOS
tests that replay a list of calls on a real kernel or BIOS."""

import difflib
import sys
from pathlib import Path


def check_answers(answers: bytes, recording: Path, machine: str, record: bool) -> int:
    """With record, writes answers into recording; otherwise prints PASS when
    they are what it holds, else FAIL and the lines that differ. Returns the
    exit status: 0 or 1."""
    if record:
        recording.write_bytes(answers)
        print(f"recorded {len(answers.splitlines())} lines into {recording}")
        return 0
    expected = recording.read_bytes()
    if answers == expected:
        print(f"PASS  {machine} answers as {recording.name} says")
        return 0
    print(f"FAIL  {machine} answers differently from {recording.name}:")
    lines = [text.decode("latin-1").splitlines(True) for text in (expected, answers)]
    sys.stdout.writelines(difflib.unified_diff(*lines, "recorded", machine))
    return 1
