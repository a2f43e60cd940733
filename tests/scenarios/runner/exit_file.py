"""The exit code that a DOS engine's batch file wrote through its IF
ERRORLEVEL ladder: DOS gives the host no exit code of its own."""

from pathlib import Path

from scenario import EngineRun


def read_exit_file(exit_file: Path, log: str) -> EngineRun:
    if not exit_file.exists():
        return EngineRun(None, f"the batch file wrote no exit code\n{log}")
    text = exit_file.read_text(errors="replace").strip()
    try:
        return EngineRun(int(text), log)
    except ValueError:
        return EngineRun(None, f"unreadable exit code {text!r}\n{log}")
