"""A scenario's trees built from a base, generated files, removals and an
overlay; and the difference that --record writes, which must build the tree
it was taken from again: a slip in either makes a scenario expect or start
from a tree its files do not say."""

import tempfile
import unittest
from pathlib import Path

import drive_tree
from drive_tree import KEEP_FILE, Tree

SUITE = {
    "SUITE/PATH.DAT": b"C:\\SUITE\\",
    "SUITE/_DAT/STELMIDA.DAT": b'"ekdosi","4.00"',
    "SUITE/_TMP/MORVAK02.EXE": b"module",
    "DOWN/A01.ZIP": b"a",
}


def write_files(root: Path, files: dict) -> Path:
    """A folder holding files (relative name -> bytes; None: an empty directory)."""
    root.mkdir(parents=True)
    for name, data in files.items():
        path = root / name
        if data is None:
            path.mkdir(parents=True)
            (path / KEEP_FILE).write_bytes(b"")
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    return root


class Building(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.root = Path(scratch.name)
        self.base = write_files(self.root / "base", SUITE)

    def test_generated_then_removed_then_laid_over(self):
        overlay = write_files(
            self.root / "overlay",
            {
                "suite/_dat/stelmida.dat": b"laid over",  # another case: the same file
                "SUITE/_TMP/MORVAK02.EXE/KEEP.TXT": b"k",  # a directory where a file was
                "SUITE/_TMP/EMPTY": None,
                "SUITE/NEW.TXT": b"new",
            },
        )
        tree = Tree(
            base=self.base,
            generate=lambda: {"C:\\SUITE\\_DAT\\STELMIDA.DAT": b"generated", "C:\\BIG.DAT": b"big"},
            removed=["C:\\down", "C:\\SUITE\\PATH.DAT"],
            overlay=overlay,
        )
        self.assertEqual(
            tree.snapshot(),
            {
                "BIG.DAT": b"big",
                "SUITE": None,
                "SUITE\\NEW.TXT": b"new",
                "SUITE\\_DAT": None,
                "SUITE\\_DAT\\STELMIDA.DAT": b"laid over",
                "SUITE\\_TMP": None,
                "SUITE\\_TMP\\EMPTY": None,
                "SUITE\\_TMP\\MORVAK02.EXE": None,
                "SUITE\\_TMP\\MORVAK02.EXE\\KEEP.TXT": b"k",
            },
        )

    def test_a_file_laid_over_a_directory_takes_its_place(self):
        overlay = write_files(self.root / "overlay", {"SUITE/_TMP": b"a file"})
        built = Tree(base=self.base, overlay=overlay).snapshot()
        self.assertEqual(built["SUITE\\_TMP"], b"a file")
        self.assertNotIn("SUITE\\_TMP\\MORVAK02.EXE", built)

    def test_a_tree_over_a_tree_and_the_source_folders_untouched(self):
        inner = Tree(base=self.base, removed=["C:\\DOWN\\A01.ZIP"])
        outer = Tree(base=inner, generate=lambda: {"C:\\DOWN\\B02.ZIP": b"b"})
        self.assertEqual(
            sorted(name for name in outer.snapshot() if name.startswith("DOWN\\")),
            ["DOWN\\B02.ZIP"],
        )
        self.assertEqual(drive_tree.snapshot(self.base)["DOWN\\A01.ZIP"], b"a")

    def test_removing_what_the_base_lacks_is_an_error(self):
        for name in ["C:\\SUITE\\NONE.DAT", "C:\\NOWHERE\\PATH.DAT"]:
            with self.subTest(name=name), self.assertRaises(drive_tree.TreeError):
                Tree(base=self.base, removed=[name]).snapshot()


class RecordedDifference(unittest.TestCase):
    def test_the_difference_builds_the_tree_again(self):
        cases = {
            "nothing changed": dict(SUITE),
            "a file changed, one added, one removed": {
                **{k: v for k, v in SUITE.items() if k != "DOWN/A01.ZIP"},
                "SUITE/_DAT/STELMIDA.DAT": b'"ekdosi","4.10"',
                "SUITE/_TMP/STELMIDA.TMP": b"",
            },
            "a directory emptied, one removed, one new and empty": {
                "SUITE/PATH.DAT": SUITE["SUITE/PATH.DAT"],
                "SUITE/_TMP": None,
                "SUITE/_NEW": None,
            },
            "a file become a directory and a directory a file": {
                "SUITE/PATH.DAT": None,
                "SUITE/_DAT/STELMIDA.DAT": SUITE["SUITE/_DAT/STELMIDA.DAT"],
                "SUITE/_TMP": b"a file",
                "DOWN/A01.ZIP": SUITE["DOWN/A01.ZIP"],
            },
        }
        for what, files in cases.items():
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                root = Path(scratch)
                base = write_files(root / "base", SUITE)
                target = write_files(root / "target", files)
                removed = drive_tree.write_difference(base, target, root / "overlay")
                built = Tree(base=base, removed=removed, overlay=root / "overlay").snapshot()
                self.assertEqual(built, drive_tree.snapshot(target))


if __name__ == "__main__":
    unittest.main()
