"""The trees of drive C that a scenario names: a base tree (a folder such as
the sample suite, or the scenario's own input tree), the files a generator
writes, the entries removed from it and a folder laid over it. Names match
without regard to case, as DOS matches them."""

import shutil
import tempfile
from dataclasses import dataclass, field
from pathlib import Path, PureWindowsPath
from typing import Callable, Union

# Git keeps no empty directories: a folder of a tree that must exist but hold
# nothing carries this file, which no DOS name can match and which the runner
# neither copies nor compares.
KEEP_FILE = ".gitkeep"


class TreeError(Exception):
    """A tree cannot be built as it is described."""


def dos_parts(dos_path: str) -> list[str]:
    """The components of an absolute DOS path after its drive: C:\\A\\B -> [A, B]."""
    return list(PureWindowsPath(dos_path).parts[1:])


def host_path(drive_root: Path, dos_path: str) -> Path:
    """The host path of a DOS path on a drive mounted from drive_root, matching
    existing names without regard to case as DOS does."""
    path = drive_root
    for part in dos_parts(dos_path):
        path = _entry(path, part) or path / part
    return path


def _entry(directory: Path, name: str) -> Path | None:
    """The entry of directory named name apart from case, if there is one."""
    if not directory.is_dir():
        return None
    return next((p for p in directory.iterdir() if p.name.upper() == name.upper()), None)


def snapshot(root: Path) -> dict[str, bytes | None]:
    """Every entry under root by its upper-case relative DOS name: the bytes of
    a file, None for a directory."""
    entries = {}
    for path in sorted(root.rglob("*")):
        if path.name == KEEP_FILE:
            continue
        name = "\\".join(part.upper() for part in path.relative_to(root).parts)
        if name in entries:
            raise TreeError(f"{root}: two entries named {name} apart from case")
        entries[name] = None if path.is_dir() else path.read_bytes()
    return entries


def lay_over(source: Path, destination: Path) -> None:
    """Copies what source holds into destination: each entry takes the place
    of the entry of the same name, except that a directory goes into a
    directory of that name, entry by entry."""
    destination.mkdir(parents=True, exist_ok=True)
    for entry in sorted(source.iterdir()):
        if entry.name == KEEP_FILE:
            continue
        target = _entry(destination, entry.name)
        if target and (entry.is_file() or target.is_file()):
            _remove(target)
            target = None
        if entry.is_dir():
            lay_over(entry, target or destination / entry.name)
        else:
            shutil.copy2(entry, destination / entry.name)


def _remove(path: Path) -> None:
    if path.is_dir():
        shutil.rmtree(path)
    else:
        path.unlink()


@dataclass
class Tree:
    """A tree of drive C: the base (a folder, another tree, or nothing), then
    the files `generate` returns by DOS path, then the entries `removed`
    names (DOS paths; a directory goes with all it holds), then the folder
    `overlay` laid over what is left."""

    base: Union[Path, "Tree", None] = None
    generate: Callable[[], dict[str, bytes]] | None = None
    removed: list[str] = field(default_factory=list)
    overlay: Path | None = None

    def write(self, destination: Path) -> None:
        """Builds the tree in destination, which must not exist yet."""
        self.write_base(destination)
        for name in self.removed:
            path = _existing(destination, name)
            if path is None:
                raise TreeError(
                    f"{name} is removed, but the tree it is removed from has no such entry"
                )
            _remove(path)
        if self.overlay:
            lay_over(self.overlay, destination)

    def write_base(self, destination: Path) -> None:
        """The base with the generated files, before the removals and the
        overlay change it."""
        if isinstance(self.base, Tree):
            self.base.write(destination)
        elif self.base:
            shutil.copytree(self.base, destination, ignore=shutil.ignore_patterns(KEEP_FILE))
        else:
            destination.mkdir(parents=True)
        for name, data in (self.generate() if self.generate else {}).items():
            path = host_path(destination, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)

    def snapshot(self) -> dict[str, bytes | None]:
        with tempfile.TemporaryDirectory(prefix="vorni-tree-") as scratch:
            self.write(Path(scratch) / "c")
            return snapshot(Path(scratch) / "c")


def _existing(root: Path, dos_path: str) -> Path | None:
    path = root
    for part in dos_parts(dos_path):
        path = _entry(path, part)
        if path is None:
            return None
    return path


def _is_empty(directory: Path) -> bool:
    return all(entry.name == KEEP_FILE for entry in directory.iterdir())


def write_difference(base: Path, tree: Path, overlay: Path) -> list[str]:
    """What takes base to tree: writes into overlay (which must not exist
    yet) each file of tree that base lacks or holds otherwise, and each
    directory that base lacks and that stays empty (with its KEEP_FILE), and
    returns the DOS paths of what base holds and tree does not, a removed
    directory standing for all it held."""
    before, after = snapshot(base), snapshot(tree)
    removed = []
    for name in sorted(before.keys() - after.keys()):
        if not any(name.startswith(gone + "\\") for gone in removed):
            removed.append(name)
    overlay.mkdir(parents=True)
    for name, data in after.items():
        source = host_path(tree, "C:\\" + name)
        target = overlay.joinpath(*source.relative_to(tree).parts)
        if data is not None and before.get(name, ...) != data:
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, target)
        elif data is None and before.get(name, ...) is not None and _is_empty(source):
            target.mkdir(parents=True)  # new, or in the place of a file, and empty
            (target / KEEP_FILE).write_bytes(b"")
    return ["C:\\" + name for name in removed]
