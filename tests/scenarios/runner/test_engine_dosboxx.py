"""The DOSBox-X engine plays a run again only after the emulator's own known
breakdown, on fresh drives: a replay after any other breakdown could hide a
fault of the program."""

import tempfile
import unittest
from pathlib import Path

import engine_dosboxx

CLOSING = (
    "run.js: the emulator broke down: null function or function signature mismatch\n"
    "run.js: in DOS_CloseFile < DOS_Terminate < DOS_21Handler < Normal_Loop < DOSBOX_RunMachine\n"
)
STARTING_WITH_ANSI = (
    "run.js: the emulator broke down: unreachable\n"
    "run.js: in device_CON::Write < DOS_Device::Write < DOS_WriteFile < Program::WriteOut"
    " < DOS_Shell::Prepare\n"
)


class KnownBreakdown(unittest.TestCase):
    def test_only_the_closing_at_a_process_end_is_known(self):
        cases = [
            ("Z:\\>call D:\\RUN.BAT\n" + CLOSING, True),
            # the same error elsewhere, another error in the same place
            (CLOSING.replace("DOS_Terminate", "DOS_21Handler", 1), False),
            (CLOSING.replace("DOS_CloseFile < ", ""), False),
            (CLOSING.replace("null function or function signature mismatch", "unreachable"), False),
            (CLOSING.replace("mismatch", "mismatch in a table"), False),
            (STARTING_WITH_ANSI, False),
            ("run.js: TypeError: Cannot read properties of null\n", False),
        ]
        for output, known in cases:
            with self.subTest(output=output):
                self.assertEqual(engine_dosboxx.known_breakdown(output), known)


class ScriptedEngine(engine_dosboxx.DosboxXEngine):
    """Plays the scripted run.js outcomes in turn; each run writes a file to
    drive C, and records what drive C held as it started."""

    def __init__(self, outcomes):
        super().__init__(Path("VORNI040.EXE"))
        self.outcomes = list(outcomes)
        self.seen = []

    def play(self, conf, drive_c, drive_d, work, timeout_s):
        self.seen.append(sorted(p.name for p in drive_c.iterdir()))
        (drive_c / "LEFT.TMP").write_text("written by the broken run")
        return self.outcomes.pop(0)


class Replays(unittest.TestCase):
    def play(self, outcomes):
        engine = ScriptedEngine(outcomes)
        with tempfile.TemporaryDirectory() as root:
            c, d, work = Path(root, "c"), Path(root, "d"), Path(root, "work")
            for folder in (c, d, work):
                folder.mkdir()
            (c / "PATH.DAT").write_text("C:\\SUITE\\")
            setup = type("Setup", (), {"env": {}, "dos_version": None})()
            played = engine.play_drives(setup, c, d, work, 10)
        return played.problem, played.note, engine

    def test_known_breakdowns_are_played_again_on_fresh_drives(self):
        problem, note, engine = self.play([(3, CLOSING), (3, CLOSING), (0, "")])
        self.assertIsNone(problem)
        self.assertTrue(note.startswith("played again 2 times:"), note)
        self.assertEqual(engine.seen, [["PATH.DAT"]] * 3)

    def test_other_failures_end_the_run_at_once(self):
        cases = [
            ([(3, STARTING_WITH_ANSI)], "not known"),
            ([(3, CLOSING), (1, "run.js: Error: no drive c\n")], "status 1"),
            ([(None, "")], "did not end"),
            (
                [(3, CLOSING)] * engine_dosboxx.ATTEMPTS,
                f"each of {engine_dosboxx.ATTEMPTS} attempts",
            ),
        ]
        for outcomes, problem_words in cases:
            with self.subTest(problem=problem_words):
                problem, _, engine = self.play(outcomes)
                self.assertIn(problem_words, problem)
                self.assertEqual(engine.outcomes, [])


if __name__ == "__main__":
    unittest.main()
