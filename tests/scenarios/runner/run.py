#!/usr/bin/python3
"""Plays scenarios on the simulated PC and on DOS engines and compares each
outcome with the scenario's one expectation: the tree of drive C, the exit
code and the redirected standard output.

    run.py [--engine sim|dosbox|dosboxx|freedos]... [--vorni-sim PATH] [--dos-exe PATH]
           [--timeout S] [--keep DIR] [NAME...]
    run.py --record NAME [--vorni-sim PATH]

Prints PASS, FAIL or SKIP with the reason for every scenario and engine, the
differences of a failure, and a closing count. Exits 1 on any failure, 2 on a
malformed scenario, 77 when every run was skipped (CTest's skip code), else 0.

--record plays NAME on the simulated PC and writes what the run left as the
scenario's expectation: expected/ and expected_removed as what they change in
the expected tree's base, and the simulated PC's standard output. It is for a
new or changed scenario, to be read over before it is committed (git diff);
no test runs it.
"""

import argparse
import json
import shutil
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # the runner lives in the source tree
import drive_tree  # noqa: E402
import scenario as scenarios  # noqa: E402
from dos_engines import DOS_ENGINES  # noqa: E402
from engine_sim import SimEngine  # noqa: E402

HERE = Path(__file__).resolve().parent
SCENARIO_ROOT = HERE.parent
SOURCE_ROOT = SCENARIO_ROOT.parent.parent
ALL_SKIPPED = 77


ENGINES = ["sim", *DOS_ENGINES]


def make_engine(name: str, options):
    return SimEngine(options.vorni_sim) if name == "sim" else DOS_ENGINES[name](options.dos_exe)


def main() -> int:
    options = parse_arguments()
    engines = [make_engine(name, options) for name in (options.engine or ENGINES)]
    try:
        names = [options.record] if options.record else options.names
        chosen = [scenarios.load(folder) for folder in scenario_folders(names)]
        if options.record:
            return record(chosen[0], options)
    except (scenarios.ScenarioError, drive_tree.TreeError) as error:
        print(f"scenario error: {error}")
        return 2
    counts = {"PASS": 0, "FAIL": 0, "SKIP": 0}
    with tempfile.TemporaryDirectory(prefix="vorni-scenarios-") as scratch:
        work_root = Path(options.keep) if options.keep else Path(scratch)
        for case in chosen:
            for engine in engines:
                try:
                    verdict, details = play(
                        case, engine, work_root / engine.name / case.name, options
                    )
                except drive_tree.TreeError as error:
                    print(f"scenario error: {case.name}: {error}")
                    return 2
                counts[verdict] += 1
                print(f"{verdict}  {engine.name:<7} {case.name}")
                for line in details:
                    print(f"      {line}")
    print(f"{counts['PASS']} passed, {counts['FAIL']} failed, {counts['SKIP']} skipped")
    if counts["FAIL"]:
        return 1
    return ALL_SKIPPED if counts["SKIP"] and not counts["PASS"] else 0


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("names", nargs="*", help="scenario folders to play (default: all)")
    parser.add_argument(
        "--engine",
        action="append",
        choices=ENGINES,
        help="engine to play on, may repeat (default: all)",
    )
    parser.add_argument("--vorni-sim", default=SOURCE_ROOT / "build/host/vorni-sim", type=Path)
    parser.add_argument("--dos-exe", default=SOURCE_ROOT / "build/dos/VORNI040.EXE", type=Path)
    parser.add_argument("--timeout", default=60.0, type=float, help="seconds per run")
    parser.add_argument("--keep", metavar="DIR", help="keep each run's drives under DIR")
    parser.add_argument(
        "--record",
        metavar="NAME",
        help="write NAME's expectation from a run on the simulated PC, for review",
    )
    options = parser.parse_args()
    if options.record and (options.names or options.engine):
        parser.error("--record takes one scenario and plays it on the simulated PC")
    return options


def scenario_folders(names):
    if names:
        return [SCENARIO_ROOT / name for name in names]
    return sorted(path.parent for path in SCENARIO_ROOT.glob("*/scenario.json"))


def play(case, engine, work: Path, options) -> tuple[str, list[str]]:
    """Runs one scenario on one engine in fresh drives under work."""
    # An engine that needs test data kept outside the repository (the FreeDOS
    # floppy) skips every scenario without it, and says so.
    reason = case.skip_reason(engine.name) or engine.skip_reason()
    if reason:
        return "SKIP", [reason]
    problem = engine.problem()
    if problem:
        return "FAIL", [problem]
    drive_c, drive_d, program = lay_out_drives(case, engine, work)

    outcome = engine.run(case, drive_c, drive_d, work, options.timeout)

    notes = [outcome.note] if outcome.note else []
    failures = []
    if outcome.exit_code is None:
        failures.append("no exit code")
    elif outcome.exit_code != case.exit_code:
        failures.append(f"exit code {outcome.exit_code}, expected {case.exit_code}")
    stdout_path = drive_tree.host_path(drive_d, "D:\\" + scenarios.STDOUT_FILE)
    failures += stdout_differences(case, engine.name, stdout_path)
    failures += location_differences(case, engine, stdout_path, work, options)
    expected = case.expected_tree.snapshot()
    if case.exe_remains:
        expected["\\".join(drive_tree.dos_parts(case.exe)).upper()] = program
    tree_lines = scenarios.tree_differences(expected, drive_tree.snapshot(drive_c))
    if tree_lines:
        failures += ["drive C differs from the expected tree:"] + tree_lines
    if not failures:
        return "PASS", notes
    if outcome.log.strip():
        failures += ["engine output:"] + ["  " + line for line in outcome.log.strip().splitlines()]
    if not options.keep:
        failures.append(
            f"to look at the drives: run.py --engine {engine.name} --keep DIR {case.name}"
        )
    return "FAIL", notes + failures


def lay_out_drives(case, engine, work: Path) -> tuple[Path, Path, bytes]:
    """Fresh drives under work: C: a copy of the input tree with the engine's
    program file at the scenario's place, D: empty."""
    drive_c, drive_d = work / "c", work / "d"
    if work.exists():
        shutil.rmtree(work)
    case.input_tree.write(drive_c)
    drive_d.mkdir(parents=True)
    program = engine.program_bytes()
    program_path = drive_tree.host_path(drive_c, case.exe)
    program_path.parent.mkdir(parents=True, exist_ok=True)
    program_path.write_bytes(program)
    return drive_c, drive_d, program


def record(case, options) -> int:
    """Writes what a run on the simulated PC leaves as the scenario's
    expectation; see the module's comment."""
    sim = SimEngine(options.vorni_sim)
    problem = sim.problem() or case.skip_reason(sim.name)
    if problem:
        print(f"cannot record {case.name}: {problem}")
        return 1
    with tempfile.TemporaryDirectory(prefix="vorni-record-") as scratch:
        work = Path(scratch)
        drive_c, drive_d, _ = lay_out_drives(case, sim, work / "run")
        outcome = sim.run(case, drive_c, drive_d, work / "run", options.timeout)
        if outcome.exit_code is None:
            print(f"cannot record {case.name}: {outcome.log}")
            return 1
        # The program's file is placed and checked by the runner, never part of a tree.
        drive_tree.host_path(drive_c, case.exe).unlink(missing_ok=True)
        case.expected_tree.write_base(work / "base")
        removed = drive_tree.write_difference(work / "base", drive_c, work / "expected")
        shutil.rmtree(case.folder / "expected", ignore_errors=True)
        if any((work / "expected").iterdir()):
            shutil.copytree(work / "expected", case.folder / "expected")
        output = drive_tree.host_path(drive_d, "D:\\" + scenarios.STDOUT_FILE)
        stdout = scenarios.mask_addresses(output.read_bytes()) if output.exists() else b""
    write_removed(case.folder / "scenario.json", removed)
    stdout_name, _ = case.expected_stdout(sim.name)
    (case.folder / stdout_name).unlink(missing_ok=True)
    if stdout:
        (case.folder / stdout_name).write_bytes(stdout)
    print(f"recorded {case.name}: expected/, expected_removed {removed}, {stdout_name}")
    if outcome.exit_code != case.exit_code:
        print(
            f"the run ended with exit code {outcome.exit_code}; scenario.json says {case.exit_code}"
        )
    return 0


def write_removed(scenario_file: Path, removed: list[str]) -> None:
    """Sets expected_removed in scenario.json, leaving the file alone when it
    already says that."""
    settings = json.loads(scenario_file.read_text(encoding="utf-8"))
    if settings.get("expected_removed", []) == removed:
        return
    settings.pop("expected_removed", None)
    if removed:
        settings["expected_removed"] = removed
    scenario_file.write_text(
        json.dumps(settings, indent=4, ensure_ascii=False) + "\n", encoding="utf-8"
    )


def location_differences(case, engine, stdout_path: Path, work: Path, options) -> list[str]:
    """A DOS engine's failure report must name the same place as the
    simulated PC's report of the same scenario: the expected output masks the
    location, which moves with every change of the source."""
    if engine.name == "sim" or case.skip_reason("sim") or not stdout_path.exists():
        return []
    found = scenarios.report_locations(stdout_path.read_bytes())
    if not found:
        return []
    sim = SimEngine(options.vorni_sim)
    problem = sim.problem()
    if problem:
        return [f"the report's location cannot be compared: {problem}"]
    drive_c, drive_d, _ = lay_out_drives(case, sim, work / "sim")
    sim.run(case, drive_c, drive_d, work / "sim", options.timeout)
    sim_stdout = drive_tree.host_path(drive_d, "D:\\" + scenarios.STDOUT_FILE)
    expected = scenarios.report_locations(sim_stdout.read_bytes()) if sim_stdout.exists() else []
    if found == expected:
        return []
    names = ", ".join(expected) or "nothing"
    return [f"the report names {', '.join(found)}; the simulated PC's names {names}"]


def stdout_differences(case, engine_name: str, stdout_path: Path) -> list[str]:
    if not stdout_path.exists():
        return [f"no redirected output: {scenarios.STDOUT_FILE} was not created"]
    actual = scenarios.mask_addresses(stdout_path.read_bytes())
    source, expected = case.expected_stdout(engine_name)
    if actual == expected:
        return []
    return [f"standard output differs from {source}:"] + scenarios.output_difference(
        expected, actual
    ).splitlines()


if __name__ == "__main__":
    sys.exit(main())
