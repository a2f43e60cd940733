"""The runner's own rules, where a slip would hide a fault of the program:
the address mask and the reading of the locations, the tree comparison, the
trees a scenario names and the reading of a DOS version."""

import json
import tempfile
import unittest
from pathlib import Path

import drive_tree
import scenario


class AddressMask(unittest.TestCase):
    def test_masks_each_report_location_and_nothing_else(self):
        cases = [
            (b"x at address BD6C:000E\r\n", b"x at address ????:????\r\n"),
            (
                b"at address 0000:FFFF at address 1234:ABCD",
                b"at address ????:???? at address ????:????",
            ),
            # not the report's form: lower-case digits, short fields, other words
            (b"at address bd6c:000e", b"at address bd6c:000e"),
            (b"at address BD6:000E", b"at address BD6:000E"),
            (b"address BD6C:000E", b"address BD6C:000E"),
        ]
        for raw, masked in cases:
            with self.subTest(raw=raw):
                self.assertEqual(scenario.mask_addresses(raw), masked)

    def test_reads_the_locations_that_it_masks_in_order(self):
        output = b"at address 1234:ABCD, at address bd6c:000e\r\nat address 0000:FFFF"
        self.assertEqual(scenario.report_locations(output), ["1234:ABCD", "0000:FFFF"])


class TreeComparison(unittest.TestCase):
    def snapshot_of(self, files: dict, dirs=()) -> dict:
        with tempfile.TemporaryDirectory() as root:
            for name, data in files.items():
                path = Path(root, name)
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(data)
            for name in dirs:
                Path(root, name).mkdir(parents=True, exist_ok=True)
            return drive_tree.snapshot(Path(root))

    def test_names_compare_without_case_contents_byte_for_byte(self):
        expected = self.snapshot_of({"SUITE/PATH.DAT": b"C:\\SUITE\\\r\n"})
        same = self.snapshot_of({"suite/path.dat": b"C:\\SUITE\\\r\n"})
        self.assertEqual(scenario.tree_differences(expected, same), [])
        changed = self.snapshot_of({"suite/path.dat": b"C:\\SUITE\\\n"})
        lines = scenario.tree_differences(expected, changed)
        self.assertEqual(lines[0].split(), ["differs", "SUITE\\PATH.DAT:"])
        self.assertIn("    +" + repr(b"C:\\SUITE\\\n")[2:-1], lines)  # the line as found

    def test_missing_extra_and_kind_changes_are_each_reported(self):
        expected = self.snapshot_of({"A/KEEP.TXT": b"k", "A/GONE.TXT": b"g"}, dirs=["A/SUB"])
        actual = self.snapshot_of({"A/KEEP.TXT": b"k", "A/NEW.TXT": b"n", "A/SUB": b"file"})
        lines = scenario.tree_differences(expected, actual)
        self.assertEqual(
            [line.split()[0:2] for line in lines],
            [["missing", "A\\GONE.TXT"], ["extra", "A\\NEW.TXT"], ["differs", "A\\SUB:"]],
        )

    def test_empty_directory_counts_and_keep_file_does_not(self):
        expected = self.snapshot_of({"SUITE/_TMP/.gitkeep": b""})
        self.assertEqual(expected, {"SUITE": None, "SUITE\\_TMP": None})
        self.assertNotEqual(
            scenario.tree_differences(expected, self.snapshot_of({}, ["SUITE"])), []
        )


class ScenarioTrees(unittest.TestCase):
    def scenario_in(self, root: Path, settings: dict, files: dict) -> scenario.Scenario:
        (root / "base" / "SUITE").mkdir(parents=True)
        (root / "base" / "SUITE" / "PATH.DAT").write_bytes(b"C:\\SUITE\\")
        (root / "base" / "SUITE" / "OLD.DAT").write_bytes(b"old")
        folder = root / "case"
        folder.mkdir()
        for name, data in files.items():
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            (folder / name).write_bytes(data)
        (folder / "scenario.json").write_text(
            json.dumps({"cwd": "C:\\SUITE", "exit": 0, **settings})
        )
        return scenario.load(folder)

    def test_expected_in_is_the_input_tree_with_the_scenario_s_own_changes(self):
        settings = {"in": "../base", "in_removed": ["C:\\SUITE\\OLD.DAT"], "expected": "in"}
        files = {"in/SUITE/NEW.DAT": b"new", "expected/SUITE/NEW.DAT": b"changed"}
        with tempfile.TemporaryDirectory() as scratch:
            case = self.scenario_in(Path(scratch), settings, files)
            self.assertEqual(
                case.input_tree.snapshot(),
                {"SUITE": None, "SUITE\\NEW.DAT": b"new", "SUITE\\PATH.DAT": b"C:\\SUITE\\"},
            )
            self.assertEqual(case.expected_tree.snapshot()["SUITE\\NEW.DAT"], b"changed")

    def test_a_tree_needs_a_base_or_a_folder_and_removes_only_from_drive_c(self):
        cases = [
            ({"expected": "in"}, {}),  # no in/ and no base
            ({"in": "../nowhere", "expected": "in"}, {}),
            ({"in": "../base", "in_removed": ["D:\\SUITE"], "expected": "in"}, {}),
            ({"in": "../base", "in_removed": ["C:\\"], "expected": "in"}, {}),
        ]
        for settings, files in cases:
            with self.subTest(settings=settings), tempfile.TemporaryDirectory() as scratch:
                with self.assertRaises(scenario.ScenarioError):
                    self.scenario_in(Path(scratch), settings, files)


class DosVersion(unittest.TestCase):
    def test_minor_counts_as_dos_writes_it(self):
        for text, version in [
            ("5.0", (5, 0)),
            ("2.1", (2, 10)),
            ("2.10", (2, 10)),
            ("2.09", (2, 9)),
            ("3.3", (3, 30)),
        ]:
            with self.subTest(text=text):
                self.assertEqual(scenario._dos_version("t", text), version)
        for text in ["5", "5.", "5.001", "x.1"]:
            with self.assertRaises(scenario.ScenarioError):
                scenario._dos_version("t", text)


class CommandTail(unittest.TestCase):
    def test_a_tail_starts_with_its_blank_and_holds_nothing_the_shell_acts_on(self):
        for text in ["", " C:FOO", "   a  b ", " *.* ?"]:
            with self.subTest(text=text):
                self.assertEqual(scenario._tail("t", text), text)
        for text in ["C:FOO", " a>b", " a|b", " %X%", " \u03b1", " a\tb"]:
            with self.subTest(text=text), self.assertRaises(scenario.ScenarioError):
                scenario._tail("t", text)


class SkipReasons(unittest.TestCase):
    def test_only_names_the_engines_that_play_and_skip_names_one_that_does_not(self):
        only = {"sim": "needs the simulated PC"}
        skip = {"dosboxx": "its shell differs"}
        cases = [
            ({}, {}, "dosbox", None),
            (only, {}, "sim", None),
            (only, {}, "freedos", "only on sim: needs the simulated PC"),
            ({}, skip, "dosboxx", "not on dosboxx: its shell differs"),
            ({}, skip, "freedos", None),
            (
                {"freedos": "a real disk", "sim": "a real disk", "dosbox": "its shell"},
                {},
                "dosboxx",
                "only on freedos and sim: a real disk; only on dosbox: its shell",
            ),
        ]
        for only_engines, skipped, engine, reason in cases:
            with self.subTest(only=only_engines, skip=skipped, engine=engine):
                case = scenario.Scenario(
                    name="t",
                    folder=Path("."),
                    cwd="C:\\",
                    exit_code=0,
                    exe="C:\\VORNI040.EXE",
                    exe_remains=True,
                    only=only_engines,
                    skip=skipped,
                )
                self.assertEqual(case.skip_reason(engine), reason)


if __name__ == "__main__":
    unittest.main()
