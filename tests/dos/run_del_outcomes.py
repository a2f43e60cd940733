#!/usr/bin/env python3
"""Runs DEL lines through the program's own run_command (CMDLINES.EXE) with
FreeCOM as the command interpreter on FreeDOS, each with keys typed ahead
into the BIOS's keyboard buffer, and compares what each line left with
del_outcomes.txt, which the simulated PC's unit test replays too.

Each line of del_outcomes.txt is one case:

    ARGUMENT KEYS -> NAMES LEFT; keys left: KEYS

ARGUMENT is DEL's argument with DIR for the case's own directory (C:\\D01
for the first line), which holds A.TXT, B, the read-only R.TXT, the hidden
H.TXT, the system file S.TXT and SUB\\X.TXT. KEYS are typed ahead before the
line runs (TYPEAHD.COM: '^' Enter, '_' the space bar, '~' the Up key, '-'
none); NAMES LEFT is what the directory holds after the line, "keys left"
what the BIOS's buffer still holds (KEYSLEFT.COM, an extended key as '~').
A line that asks and finds no key to answer it would hang the machine.

Usage: run_del_outcomes.py DOS_BUILD_DIR [--freedos-image IMG] [--record]
--record writes FreeDOS's outcomes into del_outcomes.txt in place of the
old ones (the cases stay). Exit status 0 when the outcomes match, 1 when
not, 77 when FreeDOS cannot run."""

import argparse
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
import engine_freedos  # noqa: E402
import fat_disk  # noqa: E402
from com_program import assemble_com  # noqa: E402
from process import run_process  # noqa: E402
from real_program import batch_file  # noqa: E402
from recorded_answers import check_answers  # noqa: E402
from scenario import Setup  # noqa: E402

RECORDING = HERE / "del_outcomes.txt"
# Each case's directory: name -> attribute given by mattrib, or None.
CASE_FILES = {"A.TXT": None, "B": None, "R.TXT": "+r", "H.TXT": "+h", "S.TXT": "+s"}
CASE_SUBDIRECTORY_FILE = "SUB/X.TXT"
# The BIOS's characters that the keys notation writes otherwise.
KEY_NOTATION = {"\r": "^", " ": "_", "\0": "~", "\xe0": "~"}


def cases() -> list[tuple[str, str]]:
    """(argument, keys) of each line of the recording."""
    out = []
    for line in RECORDING.read_text(encoding="ascii").splitlines():
        argument, keys = line.split(" -> ")[0].split(" ")
        out.append((argument, keys))
    return out


def directory(index: int) -> str:
    return f"D{index + 1:02d}"


def batch(case_list: list[tuple[str, str]]) -> bytes:
    lines = ["@echo off"]
    for index, (argument, keys) in enumerate(case_list):
        name = directory(index)
        if keys != "-":
            lines.append(f"D:\\TYPEAHD.COM {keys}")
        lines.append("D:\\CMDLINES.EXE del " + argument.replace("DIR", f"C:\\{name}"))
        lines.append(f"D:\\KEYSLEFT.COM D:\\{name}.TXT")
    return batch_file(lines + ["echo done>D:\\EXIT.TXT"])


def names_left(case_dir: Path) -> str:
    names = sorted(
        str(path.relative_to(case_dir)).replace("/", "\\") for path in case_dir.rglob("*")
    )
    return " ".join(names) or "-"


def keys_text(keys: bytes) -> str:
    text = keys.decode("latin-1")
    return "".join(KEY_NOTATION.get(key, key) for key in text) or "-"


def run_freedos(engine, exe: Path, case_list, work: Path) -> bytes:
    """Boots FreeDOS with the case directories on C: and the programs on D:,
    runs every case and returns the recording's lines with FreeDOS's
    outcomes."""
    drive_c, drive_d = work / "C", work / "D"
    for index in range(len(case_list)):
        case_dir = drive_c / directory(index)
        (case_dir / CASE_SUBDIRECTORY_FILE).parent.mkdir(parents=True)
        for name in [*CASE_FILES, CASE_SUBDIRECTORY_FILE]:
            (case_dir / name).write_bytes(b"data")
    drive_d.mkdir()
    (drive_d / "CMDLINES.EXE").write_bytes(exe.read_bytes())
    for program, source in (("TYPEAHD.COM", "type_ahead.s"), ("KEYSLEFT.COM", "keys_left.s")):
        (drive_d / program).write_bytes(assemble_com(HERE / source, work))
    (drive_d / "RUN.BAT").write_bytes(batch(case_list))
    command = engine.machine(Setup(), drive_c, drive_d, work)
    for index in range(len(case_list)):
        for name, attribute in CASE_FILES.items():
            if attribute:
                inner = f"::/{directory(index)}/{name}"
                partition = fat_disk._partition(work / "c.img")
                fat_disk.mtools_command(["mattrib", "-i", partition, attribute, inner])
    if run_process(command, 300, cwd=work)[0] is None:
        print("FreeDOS did not end within 300 s")
        return b""
    engine.read_back(Setup(), drive_c, drive_d, work)
    lines = []
    for index, (argument, keys) in enumerate(case_list):
        name = directory(index)
        left_keys = drive_d / f"{name}.TXT"
        keys_left = keys_text(left_keys.read_bytes()) if left_keys.exists() else "?"
        left = names_left(drive_c / name)
        lines.append(f"{argument} {keys} -> {left}; keys left: {keys_left}\n")
    return "".join(lines).encode("ascii")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("--freedos-image", type=Path, default=engine_freedos.image_path())
    parser.add_argument("--record", action="store_true")
    args = parser.parse_args()
    exe = args.build / "CMDLINES.EXE"
    if not exe.is_file():
        print(f"FAIL  {exe} is missing: build the DOS programs first")
        return 1
    engine = engine_freedos.FreedosEngine(exe, args.freedos_image)
    reason = engine.skip_reason() or engine.problem()
    if reason:
        print(f"SKIP  {reason}")
        return 77
    with tempfile.TemporaryDirectory(prefix="vorni-del-") as temp:
        outcomes = run_freedos(engine, exe, cases(), Path(temp))
    return check_answers(outcomes, RECORDING, "FreeDOS", args.record)


if __name__ == "__main__":
    sys.exit(main())
