"""One scenario: its folder, what it sets up, and how its outcome is compared.

A scenario folder holds scenario.json, the trees of drive C before the run
(in/) and after it (expected/), each whole or as what it adds to and changes
in a base tree, and the expected redirected standard output (stdout.txt).
See ../README.md for the format.
"""

import difflib
import json
import re
import runpy
from dataclasses import dataclass, field
from pathlib import Path, PureWindowsPath

import drive_tree

PROGRAM_NAME = "VORNI040.EXE"
STDOUT_FILE = "OUT.TXT"
# A scenario's own generator of large files: files(tree) gives, for "in" and
# for "expected", the files it writes into that tree's base by DOS path.
GENERATOR_FILE = "generate.py"

# The failure report names the place of the failing call, which moves with
# every change of the source: the output is compared with it masked, and the
# place itself with the simulated PC's report (run.py).
_ADDRESS = re.compile(rb"at address ([0-9A-F]{4}:[0-9A-F]{4})")
_ADDRESS_MASK = b"at address ????:????"


@dataclass
class EngineRun:
    """What an engine hands back from one run."""

    exit_code: int | None  # None: the engine could not tell (it failed, timed out)
    log: str  # what the engine itself printed, shown when the scenario fails
    note: str = ""  # what the engine had to do to get the run, shown with every verdict


class ScenarioError(Exception):
    """The scenario folder itself is malformed."""


@dataclass(kw_only=True)
class Setup:
    """What an engine sets up for a run beside its drives: a scenario's, or
    that of a test or a figure that plays its own batch file."""

    env: dict = field(default_factory=dict)  # NAME -> VALUE, or None to unset
    dos_version: tuple[int, int] | None = None  # (5, 0); "2.1" is (2, 10) as DOS counts
    read_only: list = field(default_factory=list)  # files of drive C given the read-only attribute
    c_free_bytes: int | None = None  # drive C filled up to this much free space
    memory_held_kb: int | None = None  # conventional memory taken before the program starts
    memory_paragraphs: int | None = None  # the program's own block, exactly
    write_protected_b: Path | None = None  # tree of a write-protected floppy in drive B
    prompt_key: str | None = None  # key typed again and again while the run goes on
    greek_screen: bool = False  # FreeDOS: code page 737 on the graphics screen (FONT737.COM)


@dataclass(kw_only=True)
class Scenario(Setup):
    name: str
    folder: Path
    cwd: str  # "C:\\SUITE"
    exit_code: int
    exe: str  # where the program file lies on drive C
    exe_remains: bool
    tail: str = ""  # the program's command tail, with the blank before its first word
    only: dict = field(default_factory=dict)  # engine -> why the others cannot play it
    skip: dict = field(default_factory=dict)  # engine -> why that engine cannot play it
    input_tree: drive_tree.Tree = None
    expected_tree: drive_tree.Tree = None

    def expected_stdout(self, engine_name: str) -> tuple[str, bytes]:
        """The file that holds what the engine must write to standard output,
        and its bytes. stdout.ENGINE.txt, where there is one, takes the place
        of stdout.txt for that engine: the output of the DOS commands that the
        program runs is the command interpreter's own text, which differs
        between the engines' interpreters. No file means no output."""
        for name in (f"stdout.{engine_name}.txt", "stdout.txt"):
            if (self.folder / name).exists():
                return name, (self.folder / name).read_bytes()
        return "stdout.txt", b""

    def skip_reason(self, engine_name: str) -> str | None:
        """Why this scenario does not run on the engine, or None when it does."""
        if engine_name in self.skip:
            return f"not on {engine_name}: {self.skip[engine_name]}"
        if not self.only or engine_name in self.only:
            return None
        # Engines that share a reason are named together, the reason once.
        engines_by_reason: dict[str, list[str]] = {}
        for name, why in self.only.items():
            engines_by_reason.setdefault(why, []).append(name)
        return "; ".join(
            f"only on {' and '.join(names)}: {why}" for why, names in engines_by_reason.items()
        )


def load(folder: Path) -> Scenario:
    try:
        settings = json.loads((folder / "scenario.json").read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        raise ScenarioError(f"{folder.name}: scenario.json: {error}") from None
    known = {
        "cwd",
        "exit",
        "exe",
        "exe_remains",
        "env",
        "dos",
        "only",
        "skip",
        "read_only",
        "c_free_bytes",
        "memory_held_kb",
        "memory_paragraphs",
        "tail",
        "write_protected_b",
        "prompt_key",
        "in",
        "expected",
        "in_removed",
        "expected_removed",
    }
    unknown = set(settings) - known
    if unknown:
        raise ScenarioError(f"{folder.name}: unknown keys {sorted(unknown)}")
    for key in ("cwd", "exit"):
        if key not in settings:
            raise ScenarioError(f"{folder.name}: scenario.json lacks '{key}'")
    cwd = settings["cwd"]
    if _drive_of(cwd) != "C":
        raise ScenarioError(f"{folder.name}: cwd must lie on drive C: {cwd!r}")
    exe = settings.get("exe", str(PureWindowsPath(cwd) / PROGRAM_NAME))
    if _drive_of(exe) != "C":
        raise ScenarioError(f"{folder.name}: exe must lie on drive C: {exe!r}")
    scenario = Scenario(
        name=folder.name,
        folder=folder,
        cwd=cwd,
        exit_code=int(settings["exit"]),
        exe=exe,
        exe_remains=bool(settings.get("exe_remains", True)),
        tail=_tail(folder.name, settings.get("tail", "")),
        env=dict(settings.get("env", {})),
        dos_version=_dos_version(folder.name, settings["dos"]) if "dos" in settings else None,
        only=dict(settings.get("only", {})),
        skip=dict(settings.get("skip", {})),
        read_only=list(settings.get("read_only", [])),
        c_free_bytes=int(settings["c_free_bytes"]) if "c_free_bytes" in settings else None,
        memory_held_kb=int(settings["memory_held_kb"]) if "memory_held_kb" in settings else None,
        memory_paragraphs=int(settings["memory_paragraphs"])
        if "memory_paragraphs" in settings
        else None,
        write_protected_b=(folder / settings["write_protected_b"]).resolve()
        if "write_protected_b" in settings
        else None,
        prompt_key=settings.get("prompt_key"),
    )
    scenario.input_tree = _tree(folder, settings, "in", None)
    expected_base = scenario.input_tree if settings.get("expected") == "in" else None
    scenario.expected_tree = _tree(folder, settings, "expected", expected_base)
    return scenario


def _tree(
    folder: Path, settings: dict, which: str, base: drive_tree.Tree | None
) -> drive_tree.Tree:
    """The tree "in" or "expected": its base (the key `which`: a folder
    relative to the scenario, or for "expected" the word "in", the input
    tree), the scenario's generated files, the entries `which`_removed names
    and the scenario's own folder `which`/ laid over it. Without a base the
    folder is the whole tree."""
    overlay = folder / which
    tree = drive_tree.Tree(
        base=base or ((folder / settings[which]).resolve() if which in settings else None),
        generate=_generator(folder, which),
        removed=list(settings.get(f"{which}_removed", [])),
        overlay=overlay if overlay.is_dir() else None,
    )
    if isinstance(tree.base, Path) and not tree.base.is_dir():
        raise ScenarioError(f"{folder.name}: no tree at {tree.base}")
    if tree.base is None and tree.overlay is None:
        raise ScenarioError(f"{folder.name}: no tree at {overlay} and no base for it")
    for name in tree.removed:
        if _drive_of(name) != "C" or not drive_tree.dos_parts(name):
            raise ScenarioError(
                f"{folder.name}: {which}_removed must name entries of drive C: {name!r}"
            )
    return tree


def _generator(folder: Path, which: str):
    """The files the scenario's generator writes into the tree `which`, as a
    function called when the tree is built; None without a generator."""
    source = folder / GENERATOR_FILE
    if not source.is_file():
        return None

    def generate() -> dict[str, bytes]:
        return runpy.run_path(str(source))["files"](which)

    return generate


def _tail(name: str, text: str) -> str:
    """A command tail a batch file line can give: printable ASCII without the
    shell's redirection and pipe characters, starting with its blank."""
    if text and (
        not text.startswith(" ")
        or any(c in text for c in "<>|%")
        or not text.isascii()
        or not text.isprintable()
    ):
        raise ScenarioError(f"{name}: tail must start with a blank and hold plain ASCII: {text!r}")
    return text


def _dos_version(name: str, text: str) -> tuple[int, int]:
    """DOS writes its version as major.minor with two minor digits: 3.3 is 3.30."""
    match = re.fullmatch(r"(\d+)\.(\d{1,2})", text)
    if not match:
        raise ScenarioError(f"{name}: dos must read like 5.0 or 2.10: {text!r}")
    return int(match[1]), int(match[2].ljust(2, "0"))


def _drive_of(dos_path: str) -> str | None:
    path = PureWindowsPath(dos_path)
    return path.drive[0].upper() if path.drive and path.root else None


def mask_addresses(output: bytes) -> bytes:
    return _ADDRESS.sub(_ADDRESS_MASK, output)


def report_locations(output: bytes) -> list[str]:
    """The locations of the failure reports in an output, in order."""
    return [match.decode() for match in _ADDRESS.findall(output)]


def tree_differences(expected: dict, actual: dict) -> list[str]:
    """Readable lines for each entry that is missing, extra or different."""
    lines = []
    for name in sorted(expected.keys() | actual.keys()):
        want, got = expected.get(name, ...), actual.get(name, ...)
        if want is ...:
            lines.append(f"  extra    {name}" + (" (directory)" if got is None else ""))
        elif got is ...:
            lines.append(f"  missing  {name}" + (" (directory)" if want is None else ""))
        elif (want is None) != (got is None):
            kind = "a directory" if want is None else "a file"
            lines.append(f"  differs  {name}: should be {kind}")
        elif want != got:
            lines.append(f"  differs  {name}:")
            lines += ["    " + line for line in file_difference(want, got).splitlines()]
    return lines


def file_difference(want: bytes, got: bytes) -> str:
    """Text files as a line diff, anything with NUL bytes by where it parts."""
    if b"\0" in want or b"\0" in got:
        return bytes_difference(want, got)
    return output_difference(want, got)


def bytes_difference(want: bytes, got: bytes) -> str:
    """Where two byte strings part, with a little of each around that place."""
    at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
    start = max(0, at - 16)
    return (
        f"{len(want)} bytes expected, {len(got)} found, first difference at offset {at}\n"
        f"      expected ...{want[start:at + 32]!r}\n"
        f"      found    ...{got[start:at + 32]!r}"
    )


def output_difference(want: bytes, got: bytes) -> str:
    """A line diff of two outputs, each line written with its control bytes
    visible (\\r, \\n, \\x1a)."""

    def lines(data: bytes) -> list[str]:
        return [repr(line)[2:-1] for line in data.splitlines(keepends=True)]

    diff = difflib.unified_diff(lines(want), lines(got), "expected", "found", lineterm="")
    return "\n".join(diff)
