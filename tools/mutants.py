#!/usr/bin/env python3
"""Deliberate wrong changes to the program, one at a time, and which of the
test suites catch each: a change that no suite catches is a hole in the
tests. Each change is made to a copy of the tree (build/mutants/tree, kept
between runs so that each build is an incremental one), built, and every
suite run on it; the table at the end says per change which suites failed,
and the run fails when a change is missed by the suite that must catch it.

usage: tools/mutants.py [--jobs N] [--fuzz-seconds S] [NAME...]
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
from pathlib import Path

SOURCE_ROOT = Path(__file__).resolve().parent.parent

# Each change: what it does wrong, the file, the replacements (each text
# must occur once), and the suite that must catch it.
MUTANTS = [
    {
        "name": "the rewrite drops the ekdosi record",
        "file": "params/set_parameter.cpp",
        "edits": [
            (
                "        act([&] { write_record(copy, record); });",
                "        if (!(record.key() == key)) act([&] { write_record(copy, record); });",
            )
        ],
        "must": "sweeps",
    },
    {
        "name": "the version is never set",
        "file": "params/set_parameter.cpp",
        "edits": [
            (
                "                record.replace_value(value);",
                "                (void)value;",
            )
        ],
        "must": "sweeps",
    },
    {
        "name": "the purge deletes *.zip instead of ???.zip",
        "file": "install/install_steps.cpp",
        "edits": [('text("???.zip")', 'text("*.zip")')],
        "must": "sweeps",
    },
    {
        "name": "a rename that leaves the copy (the new file copied into place)",
        "file": "params/set_parameter.cpp",
        "edits": [
            (
                "    rename_file(parameter_copy(tmp_dir), file);",
                """    TextFile from;
    TextFile to;
    open_text_file(from, parameter_copy(tmp_dir), TextFileMode::read);
    open_text_file(to, parameter_file(dat_dir), TextFileMode::write_new);
    while (!end_of_data(from)) {
        StringScope scope;
        write_record(to, read_record(from));
    }
    close_text_file(to);
    close_text_file(from);""",
            )
        ],
        "must": "sweeps",
    },
    {
        "name": "the purge deletes the wrong archive name (??.zip)",
        "file": "install/install_steps.cpp",
        "edits": [('text("???.zip")', 'text("??.zip")')],
        "must": "sweeps",
    },
    {
        "name": "a refused rename (access denied) reports Path/File access error",
        "file": "params/rename_file.cpp",
        "edits": [
            (
                "case DosError::access_denied: return Message::file_already_exists;",
                "case DosError::access_denied: return Message::path_file_access_error;",
            )
        ],
        "must": "sweeps",
    },
    {
        "name": "the diahir record is never written",
        "file": "params/add_parameter.cpp",
        "edits": [
            (
                "    act([&] { write_record(file, ParameterRecord{key, value, description}); });",
                "    act([] {});",
            )
        ],
        "must": "sweeps",
    },
    {
        "name": "a break lets one more action run",
        "file": "runtime/action_check.cpp",
        "edits": [
            (
                "namespace vorni {\n",
                'namespace vorni {\n\n[[gnu::section("vorni_state")]] bool break_due;\n',
            ),
            (
                "    if (state == RunState::breaking) break_stop();",
                "    if (break_due) break_stop();\n    break_due = state == RunState::breaking;",
            ),
        ],
        "must": "sweeps",
    },
    {
        "name": "full_file_name ignores '..'",
        "file": "params/full_file_name.cpp",
        "edits": [
            (
                "        if (dots == 2) {",
                "        if (false && dots == 2) {",
            )
        ],
        "must": "fuzzers",
    },
    {
        "name": "a command line of 124 characters runs",
        "file": "install/run_command.h",
        "edits": [("command_line_limit = 123;", "command_line_limit = 124;")],
        "must": "fuzzers",
    },
    {
        "name": "'%' passes for plain path text",
        "file": "install/plain_path.cpp",
        "edits": [("    case '%':\n", "")],
        "must": "fuzzers",
    },
    {
        "name": "the second control block is parsed from the first word's leftovers",
        "file": "install/command_words.cpp",
        "edits": [
            (
                "from = static_cast<uint16_t>(word.start + word.length);",
                "from = static_cast<uint16_t>(word.start + (word.length < 8 ? word.length : 8));",
            )
        ],
        "must": "fuzzers",
    },
    {
        "name": "the write-back follows a link put in place of a directory",
        "file": "platform/sim/host_tree/write_back.cpp",
        "edits": [
            (
                "chain[i]->host_name.c_str(),\n" + " " * 48 + "O_RDONLY | O_DIRECTORY | O_NOFOLLOW",
                "chain[i]->host_name.c_str(),\n" + " " * 48 + "O_RDONLY | O_DIRECTORY",
            ),
            (
                "if (HostIdentity{st.st_dev, st.st_ino} != loaded.stat.identity)",
                "if (false)",
            ),
        ],
        "must": "fuzzers",
    },
    {
        "name": "the write-back drops a changed file's mode",
        "file": "platform/sim/host_tree/write_back.cpp",
        "edits": [(" " * 12 + "mode = before->stat.mode & 07777;\n", "")],
        "must": "fuzzers",
    },
    {
        "name": "a refused write-back keeps what it had written",
        "file": "platform/sim/host_tree/write_back.cpp",
        "edits": [("            roll_back(result);\n", "")],
        "must": "fuzzers",
    },
    {
        "name": "the 16-bit calls leave the arguments' stack offsets as they were",
        "file": "tools/short_calls/short_calls.py",
        "edits": [("SHORTER_BY = 2  #", "SHORTER_BY = 0  #")],
        "must": "DOS probes",
    },
]

SUITES = ["sweeps", "unit tests", "scenarios", "fuzzers", "DOS probes"]
# The DOS build and two of its probe programs on DOSBox, only for the changes
# that they must catch (the DOS build takes minutes of each change's time).
DOS_PROBES = "dos_backend|dos_screen_restore"
FUZZERS = [
    "field_reader",
    "full_file_name",
    "record_round_trip",
    "command_line",
    "memory_host_tree",
]
FUZZ_MAX_LEN = {
    "field_reader": 1200,
    "full_file_name": 301,
    "record_round_trip": 1200,
    "command_line": 201,
    "memory_host_tree": 2048,
}
SUITE_TIMEOUT_S = 900


def sync_tree(tree):
    """Makes `tree` hold the tracked and new files of the source tree and no
    others (its build/ aside), leaving unchanged files alone so that builds
    stay incremental."""
    listed = (
        subprocess.run(
            [
                "git",
                "-C",
                str(SOURCE_ROOT),
                "ls-files",
                "-z",
                "--cached",
                "--others",
                "--exclude-standard",
            ],
            check=True,
            capture_output=True,
        )
        .stdout.decode()
        .split("\0")
    )
    wanted = set(filter(None, listed))
    if tree.is_dir():
        for path in tree.rglob("*"):
            name = path.relative_to(tree).as_posix()
            if path.is_file() and not name.startswith("build/") and name not in wanted:
                path.unlink()
    for name in wanted:
        source = SOURCE_ROOT / name
        if not source.is_file():
            continue
        target = tree / name
        if target.is_file() and filecmp.cmp(source, target, shallow=False):
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)


def run(command, cwd, timeout=SUITE_TIMEOUT_S, env=None):
    """The command's exit status (a timeout counts as a failure) and output."""
    try:
        done = subprocess.run(command, cwd=cwd, capture_output=True, timeout=timeout, env=env)
        return done.returncode, (done.stdout + done.stderr).decode(errors="replace")
    except subprocess.TimeoutExpired:
        return -1, f"timed out after {timeout} s"


def build(tree, jobs, dos):
    for preset in ("host", "fuzz") + (("dos",) if dos else ()):
        status, log = run(["cmake", "--preset", preset], tree)
        if status == 0:
            status, log = run(["cmake", "--build", "--preset", preset, "-j", str(jobs)], tree)
        if status != 0:
            return log
    return None


def fuzz(tree, seconds):
    """Fails when any fuzzer finds a broken property within `seconds`."""
    env = dict(os.environ, VORNI_FUZZ_SECONDS=str(seconds))
    corpora = tree / "build" / "mutants-corpus"  # fresh: what the seeds and the time find
    shutil.rmtree(corpora, ignore_errors=True)
    runs = [
        subprocess.Popen(
            [
                "sh",
                "fuzz/run_fuzzer.sh",
                f"build/fuzz/fuzz/fuzz_{fuzzer}",
                str(corpora / fuzzer),
                f"build/fuzz/fuzz/seeds/{fuzzer}",
                str(FUZZ_MAX_LEN[fuzzer]),
                "1",  # one process each, side by side
            ]
            + ([f"fuzz/{fuzzer}.dict"] if (tree / "fuzz" / f"{fuzzer}.dict").is_file() else []),
            cwd=tree,
            env=env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        for fuzzer in FUZZERS
    ]
    return 1 if any([process.wait() for process in runs]) else 0


def run_suites(tree, fuzz_seconds, dos):
    unit_tests = "build/host/tests/unit/unit_tests"
    outcomes = {}
    outcomes["sweeps"] = run([unit_tests, "--gtest_filter=*Sweep*"], tree)[0]
    outcomes["unit tests"] = run([unit_tests, "--gtest_filter=-*Sweep*"], tree)[0]
    outcomes["scenarios"] = run(
        [sys.executable, "tests/scenarios/runner/run.py", "--engine", "sim"], tree
    )[0]
    outcomes["fuzzers"] = fuzz(tree, fuzz_seconds)
    if dos:
        outcomes["DOS probes"] = run(["ctest", "--test-dir", "build/dos", "-R", DOS_PROBES], tree)[
            0
        ]
    return {suite: status != 0 for suite, status in outcomes.items()}


def apply(tree, mutant):
    path = tree / mutant["file"]
    text = path.read_text()
    for old, new in mutant["edits"]:
        if text.count(old) != 1:
            return f"the text to change occurs {text.count(old)} times in {mutant['file']}"
        text = text.replace(old, new)
    path.write_text(text)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--fuzz-seconds", type=int, default=10)
    parser.add_argument("names", nargs="*", help="only the changes whose name holds one of these")
    args = parser.parse_args()
    chosen = [m for m in MUTANTS if not args.names or any(n in m["name"] for n in args.names)]

    tree = SOURCE_ROOT / "build" / "mutants" / "tree"
    sync_tree(tree)
    dos = any(m["must"] == "DOS probes" for m in chosen)
    failure = build(tree, args.jobs, dos)
    if failure:
        print(failure[-3000:])
        sys.exit("the unchanged copy does not build")
    caught_unchanged = run_suites(tree, args.fuzz_seconds, dos)
    if any(caught_unchanged.values()):
        sys.exit(
            "suites fail on the unchanged copy: "
            + ", ".join(s for s, failed in caught_unchanged.items() if failed)
        )

    rows = []
    missed = False
    for mutant in chosen:
        print(f"... {mutant['name']}", flush=True)
        original = (tree / mutant["file"]).read_text()
        problem = apply(tree, mutant)
        if not problem:
            log = build(tree, args.jobs, dos)
            problem = log and "does not build:\n" + log[-2000:]
        caught = {} if problem else run_suites(tree, args.fuzz_seconds, dos)
        (tree / mutant["file"]).write_text(original)
        if problem:
            print(problem)
            missed = True
        elif not caught.get(mutant["must"]):
            missed = True
        rows.append((mutant, caught, problem))
    build(tree, args.jobs, dos)  # the copy as the source tree again

    width = max(len(m["name"]) for m, _, _ in rows) if rows else 10
    print(
        "\n"
        + "change".ljust(width)
        + "  "
        + "  ".join(s.ljust(10) for s in SUITES)
        + "  must catch"
    )
    for mutant, caught, problem in rows:
        cells = (
            ["(not run)".ljust(10)] * len(SUITES)
            if problem
            else [
                ("-" if s not in caught else "caught" if caught[s] else "missed").ljust(10)
                for s in SUITES
            ]
        )
        verdict = "ok" if not problem and caught.get(mutant["must"]) else "NOT CAUGHT"
        print(
            mutant["name"].ljust(width) + "  " + "  ".join(cells) + f"  {mutant['must']}: {verdict}"
        )
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
